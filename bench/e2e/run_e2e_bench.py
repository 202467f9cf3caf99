#!/usr/bin/python3
"""End-to-end benchmark: gridpack against the decompression floors and the
tools a user would otherwise reach for, timed side by side in one hyperfine
run per workbook size, peak memory from /usr/bin/time -v. Writes
bench/RESULTS.md (keeping its "## Notes" section, which is written by hand).

The workbooks (200,000 and 1,000,000 data rows x 20 mixed columns) are
written by bench/workbook/make_xlsx_bench_workbook.py with the equivalent CSV,
the 200,000-row one also as .xlsb by SheetJS (xlsx_to_xlsb.mjs). They are
cached under bench/data/ by a key over the generator scripts and the row
count, so they are written once.

Usage: /usr/bin/python3 bench/e2e/run_e2e_bench.py [--gridpack PATH]
           [--isal PATH] [--sizes 200000,1000000] [--runs N] [--runs-large N]
           [--prepare-only] [--no-readxl] [--no-xlsb] [--results PATH]
           [--baseline PATH] [--no-threads]
--baseline times an earlier gridpack in the same hyperfine run, so a change's
gain is a side-by-side ratio; the per-thread CPU profile (perf, through
thread_cpu.py) is taken once per workbook unless --no-threads.
Needs: hyperfine, unzip, /usr/bin/time, perf, node, Rscript with readxl (installed
with apt-get when missing), the built gridpack and isal_inflate_part.
"""
import argparse
import datetime
import hashlib
import json
import os
import platform
import re
import shlex
import shutil
import subprocess
import sys
import zipfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HERE = os.path.join(REPO, "bench", "e2e")
DATA = os.path.join(REPO, "bench", "data")
GENERATOR = os.path.join(REPO, "bench", "workbook", "make_xlsx_bench_workbook.py")
TO_XLSB = os.path.join(HERE, "xlsx_to_xlsb.mjs")
DUCKDB = os.path.join(HERE, "duckdb_csv_to_parquet.mjs")
XLSB_ROWS = 200000
COLUMNS = 20
SHEET_XML = "xl/worksheets/sheet1.xml"
SHEET_BIN = "xl/worksheets/sheet1.bin"
SHARED_STRINGS = "xl/sharedStrings.xml"
THREAD_PROFILE_HZ = 1000


def log(message):
    print(message, file=sys.stderr, flush=True)


def run(args, **kwargs):
    log("$ " + " ".join(shlex.quote(a) for a in args))
    return subprocess.run(args, check=True, **kwargs)


def output_of(args):
    try:
        return subprocess.run(args, capture_output=True, text=True).stdout.strip()
    except OSError:
        return "(not available)"


def content_key(rows, *scripts):
    digest = hashlib.sha256(str(rows).encode())
    for script in scripts:
        with open(script, "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:10]


def prepare(rows, with_xlsb=True):
    """The cached benchmark files for `rows` data rows: xlsx, csv, and xlsb
    (None for sizes other than XLSB_ROWS)."""
    os.makedirs(DATA, exist_ok=True)
    stem = os.path.join(DATA, "bench-%d-%s" % (rows, content_key(rows, GENERATOR)))
    xlsx, csv = stem + ".xlsx", stem + ".csv"
    if not (os.path.exists(xlsx) and os.path.exists(csv)):
        run(["/usr/bin/python3", GENERATOR, xlsx + ".tmp", str(rows), csv + ".tmp"])
        os.replace(csv + ".tmp", csv)
        os.replace(xlsx + ".tmp", xlsx)
    xlsb = None
    if rows == XLSB_ROWS and with_xlsb:
        xlsb = os.path.join(DATA, "bench-%d-%s.xlsb" % (rows, content_key(rows, GENERATOR, TO_XLSB)))
        if not os.path.exists(xlsb):
            run(["node", "--max-old-space-size=12000", TO_XLSB, xlsx, xlsb + ".tmp.xlsb"])
            os.replace(xlsb + ".tmp.xlsb", xlsb)
    return xlsx, csv, xlsb


def ensure_readxl():
    probe = ["Rscript", "-e", "library(readxl)"]
    if shutil.which("Rscript") and subprocess.run(probe, capture_output=True).returncode == 0:
        return
    run(["apt-get", "install", "-y", "r-cran-readxl"], stdout=subprocess.DEVNULL)


def part_size(archive, part):
    with zipfile.ZipFile(archive) as z:
        return z.getinfo(part).file_size


def time_v(command):
    """Peak resident set size (KiB) and CPU seconds (user + system) of one
    run of a shell command, from GNU time."""
    result = subprocess.run(["/usr/bin/time", "-v", "sh", "-c", command + " >/dev/null"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError("command failed: %s\n%s" % (command, result.stderr[-2000:]))

    def field(name):
        return re.search(re.escape(name) + r": ([0-9.]+)", result.stderr).group(1)

    cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
    return int(field("Maximum resident set size (kbytes)")), cpu


def hyperfine(commands, runs, export):
    args = ["hyperfine", "--runs", str(runs), "--export-json", export]
    for name, command in commands:
        args += ["-n", name, command]
    run(args)
    with open(export) as f:
        results = json.load(f)["results"]
    return {r["command"]: r for r in results}


def mib(kib):
    return kib / 1024.0


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        total_kib = int(f.readline().split()[1])
    return "%s, %d logical CPUs, %.1f GiB RAM, %s %s" % (
        model, os.cpu_count(), total_kib / 1048576.0, platform.system(), platform.release())


def versions(gridpack, isal):
    r = output_of(["Rscript", "-e", "cat(R.version.string, '/ readxl', as.character(packageVersion('readxl')))"])
    return [
        ("gridpack", "%s (git %s)" % (output_of([gridpack, "--version"]),
                                      output_of(["git", "-C", REPO, "rev-parse", "--short", "HEAD"]))),
        ("compiler", output_of(["c++", "--version"]).splitlines()[0]),
        ("hyperfine", output_of(["hyperfine", "--version"])),
        ("unzip", output_of(["sh", "-c", "unzip -v | head -1"])),
        ("ISA-L", output_of(["dpkg-query", "-W", "-f", "${Version}", "libisal2"]) + " (libisal2)"),
        ("R / readxl", r),
        ("DuckDB", output_of(["node", DUCKDB, "--version"]) + " (@duckdb/node-api, node " + output_of(["node", "--version"]) + ")"),
    ]


def bench_size(rows, args, files, tmp):
    xlsx, csv, xlsb = files
    out = os.path.join(tmp, "gridpack-%d.parquet" % rows)
    q = shlex.quote
    commands = [
        ("gridpack xlsx", "%s -i %s -o %s" % (q(args.gridpack), q(xlsx), q(out))),
    ]
    if args.baseline:
        commands.append(("baseline gridpack xlsx", "%s -i %s -o %s" % (
            q(args.baseline), q(xlsx), q(os.path.join(tmp, "baseline-%d.parquet" % rows)))))
    commands += [
        ("unzip -p sheet.xml", "unzip -p %s %s" % (q(xlsx), SHEET_XML)),
        ("ISA-L inflate sheet.xml", "%s %s %s" % (q(args.isal), q(xlsx), SHEET_XML)),
        ("DuckDB CSV to Parquet", "node %s %s %s" % (q(DUCKDB), q(csv), q(os.path.join(tmp, "duckdb-%d.parquet" % rows)))),
    ]
    if not args.no_readxl:
        commands.append(("R readxl", "Rscript -e %s" % q("invisible(readxl::read_xlsx(%s))" % json.dumps(xlsx))))
    if xlsb:
        out_b = os.path.join(tmp, "gridpack-%d-xlsb.parquet" % rows)
        commands += [
            ("gridpack xlsb", "%s -i %s -o %s" % (q(args.gridpack), q(xlsb), q(out_b))),
        ]
        if args.baseline:
            commands.append(("baseline gridpack xlsb", "%s -i %s -o %s" % (
                q(args.baseline), q(xlsb), q(os.path.join(tmp, "baseline-%d-xlsb.parquet" % rows)))))
        commands += [
            ("unzip -p sheet.bin", "unzip -p %s %s" % (q(xlsb), SHEET_BIN)),
            ("ISA-L inflate sheet.bin", "%s %s %s" % (q(args.isal), q(xlsb), SHEET_BIN)),
        ]
    runs = args.runs if rows < 1000000 else args.runs_large
    load_before = load_average()
    timings = hyperfine(commands, runs, os.path.join(tmp, "hyperfine-%d.json" % rows))
    measured = {name: time_v(command) for name, command in commands}
    rss = {name: m[0] for name, m in measured.items()}
    cpu = {name: m[1] for name, m in measured.items()}
    # Peak memory at the large batch size too; CPU per thread from perf.
    big_batch = "%s --batch-size 50000 -i %s -o %s" % (q(args.gridpack), q(xlsx), q(out))
    rss_big_batch = time_v(big_batch)[0]
    threads = thread_profile(shlex.split(commands[0][1])) if args.threads else None
    threads_b = (thread_profile([args.gridpack, "-i", xlsb, "-o", os.path.join(tmp, "gridpack-%d-xlsb.parquet" % rows)])
                 if args.threads and xlsb else None)
    load_after = load_average()
    return {
        "rows": rows, "commands": commands, "timings": timings, "rss": rss, "cpu": cpu, "runs": runs,
        "rss_big_batch": rss_big_batch, "big_batch_command": big_batch,
        "threads": threads, "threads_xlsb": threads_b,
        "load": (load_before, load_after),
        "sheet_xml": part_size(xlsx, SHEET_XML), "sst": part_size(xlsx, SHARED_STRINGS),
        "sheet_bin": part_size(xlsb, SHEET_BIN) if xlsb else None,
        "xlsx_bytes": os.path.getsize(xlsx), "xlsb_bytes": os.path.getsize(xlsb) if xlsb else None,
        "csv_bytes": os.path.getsize(csv),
    }


def thread_profile(command):
    """{role: (CPU seconds, busiest thread seconds, threads)} of one run of
    `command` under perf (thread_cpu.py)."""
    sys.path.insert(0, HERE)
    import thread_cpu
    samples, process_id = thread_cpu.profile(command, THREAD_PROFILE_HZ)
    return thread_cpu.summarise(samples, process_id, THREAD_PROFILE_HZ)


def thread_lines(title, roles):
    total = sum(v[0] for v in roles.values())
    lines = [title, "", "| thread | threads | CPU (s) | busiest thread (s) | share |", "|---|---:|---:|---:|---:|"]
    for role in sorted(roles, key=lambda r: (r != "main", r)):
        seconds, busiest, count = roles[role]
        lines.append("| %s | %d | %.2f | %.2f | %.0f%% |" % (role, count, seconds, busiest, 100 * seconds / total))
    lines += ["| all | | %.2f | | |" % total, ""]
    return lines


def size_section(result):
    rows, t, rss, cpu = result["rows"], result["timings"], result["rss"], result["cpu"]
    cells = rows * COLUMNS
    base = t["gridpack xlsx"]["median"]
    lines = [
        "## %s data rows x %d columns (%s cells)" % (format(rows, ","), COLUMNS, format(cells, ",")),
        "",
        "xlsx %.1f MB (sheet part %.1f MB, shared strings %.1f MB uncompressed), CSV %.1f MB%s. "
        "%d runs each; load average %s before, %s after." % (
            result["xlsx_bytes"] / 1e6, result["sheet_xml"] / 1e6, result["sst"] / 1e6,
            result["csv_bytes"] / 1e6,
            (", xlsb %.1f MB (sheet part %.1f MB)" % (result["xlsb_bytes"] / 1e6, result["sheet_bin"] / 1e6))
            if result["xlsb_bytes"] else "",
            result["runs"], result["load"][0], result["load"][1]),
        "",
        "| command | median wall (s) | min-max (s) | vs gridpack xlsx | peak RSS (MiB) | CPU user+sys (s) | cells/s |",
        "|---|---:|---:|---:|---:|---:|---:|",
    ]
    for name, _ in result["commands"]:
        m = t[name]["median"]
        lines.append("| %s | %.3f | %.3f-%.3f | %.2fx | %.1f | %.2f | %s |" % (
            name, m, t[name]["min"], t[name]["max"], m / base, mib(rss[name]), cpu[name],
            format(int(cells / m), ",") if not name.startswith(("unzip", "ISA-L")) else "-"))
    lines += ["", "Peak RSS at `--batch-size 50000`: %.1f MiB." % mib(result["rss_big_batch"]), ""]
    if result["threads"]:
        lines += thread_lines("CPU per thread, gridpack xlsx (`bench/e2e/thread_cpu.py`, one run):", result["threads"])
    if result["threads_xlsb"]:
        lines += thread_lines("CPU per thread, gridpack xlsb:", result["threads_xlsb"])
    lines += ["Commands:", "", "```"]
    lines += [command for _, command in result["commands"]]
    lines += [result["big_batch_command"], "```", ""]
    return lines


def target_lines(results):
    lines = ["## Targets", "", "| target | measured | met |", "|---|---|:-:|"]

    def row(text, measured, ok):
        lines.append("| %s | %s | %s |" % (text, measured, "yes" if ok else "no"))

    for result in results:
        t, rss, cpu = result["timings"], result["rss"], result["cpu"]
        g = t["gridpack xlsx"]["median"]
        label = format(result["rows"], ",")
        budget = 128 * 1024 + result["sst"] / 1024.0
        for name, measured in (("batch 5000", rss["gridpack xlsx"]), ("batch 50000", result["rss_big_batch"])):
            row("%s rows, %s: peak RSS <= 128 MiB + shared strings (%.1f MiB)" % (label, name, budget / 1024),
                "%.1f MiB" % mib(measured), measured <= budget)
        if "gridpack xlsb" in t:
            b = t["gridpack xlsb"]["median"]
            u = t["unzip -p sheet.bin"]["median"]
            row("%s rows xlsb: wall below the same workbook as xlsx" % label, "%.2fx of xlsx" % (b / g), b < g)
            row("%s rows xlsb: wall <= 0.6x unzip -p of sheet.bin" % label, "%.2fx" % (b / u), b <= 0.6 * u)
        if result["rows"] >= 1000000:
            u, i = t["unzip -p sheet.xml"]["median"], t["ISA-L inflate sheet.xml"]["median"]
            d = t["DuckDB CSV to Parquet"]["median"]
            row("%s rows: wall <= 0.6x unzip -p of sheet.xml (goal 0.5x)" % label, "%.2fx" % (g / u), g <= 0.6 * u)
            row("%s rows: wall <= 3x ISA-L inflate" % label, "%.2fx" % (g / i), g <= 3 * i)
            row("%s rows: CPU user+sys <= 4.0 s" % label, "%.2f s" % cpu["gridpack xlsx"], cpu["gridpack xlsx"] <= 4.0)
            if result["threads"]:
                total = sum(v[0] for v in result["threads"].values())
                busiest = max(v[1] for v in result["threads"].values())
                row("%s rows: no thread above half the CPU" % label,
                    "busiest %.0f%% (%.2f of %.2f s)" % (100 * busiest / total, busiest, total), busiest <= total / 2)
            row("%s rows: wall <= 0.5x DuckDB CSV to Parquet" % label, "%.2fx of DuckDB" % (g / d), g <= 0.5 * d)
            if "R readxl" in t:
                r = t["R readxl"]["median"]
                row("%s rows: >= 20x faster than readxl" % label, "%.1fx" % (r / g), r >= 20 * g)
    return lines + [""]


def write_results(path, results, args):
    notes = []
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
        index = text.find("\n## Notes")
        if index >= 0:
            notes = [text[index + 1:].rstrip("\n"), ""]
    lines = [
        "# End-to-end benchmark results",
        "",
        "Written by `/usr/bin/python3 bench/e2e/run_e2e_bench.py` on %s UTC; the"
        " figures below are from one run of it (all commands of a size in one"
        " hyperfine invocation, then one `/usr/bin/time -v` run each for the peak"
        " RSS and CPU time). Medians; ratios are command time / gridpack xlsx"
        " time; cells/s counts the sheet's data cells over the median wall time." % (
            datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M")),
        "",
        "Machine: " + machine() + ". The machine is shared: other work ran during"
        " the measurements (load averages below), so absolute times are noisy;"
        " the ratios come from interleaved runs in one invocation.",
        "",
    ]
    lines += ["| tool | version |", "|---|---|"]
    lines += ["| %s | %s |" % v for v in versions(args.gridpack, args.isal)]
    lines.append("")
    lines += target_lines(results)
    for result in results:
        lines += size_section(result)
    lines += notes
    with open(path, "w") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n")
    log("wrote " + path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gridpack", default=os.path.join(REPO, "build", "src", "cli", "gridpack"))
    parser.add_argument("--isal", default=os.path.join(REPO, "build", "bench", "e2e", "isal_inflate_part"))
    parser.add_argument("--sizes", default="200000,1000000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--runs-large", type=int, default=3)
    parser.add_argument("--prepare-only", action="store_true")
    parser.add_argument("--no-readxl", action="store_true")
    parser.add_argument("--no-xlsb", action="store_true", help="leave out the .xlsb workbook")
    parser.add_argument("--results", default=os.path.join(REPO, "bench", "RESULTS.md"))
    parser.add_argument("--baseline", help="an earlier gridpack to time side by side with --gridpack")
    parser.add_argument("--no-threads", dest="threads", action="store_false",
                        help="skip the per-thread CPU profile (needs perf)")
    args = parser.parse_args()
    args.gridpack = os.path.abspath(args.gridpack)
    args.isal = os.path.abspath(args.isal)
    if args.baseline:
        args.baseline = os.path.abspath(args.baseline)
    sizes = [int(s) for s in args.sizes.split(",")]

    files = {rows: prepare(rows, not args.no_xlsb) for rows in sizes}
    if args.prepare_only:
        return
    for tool in (args.gridpack, args.isal):
        if not os.access(tool, os.X_OK):
            sys.exit("not built: %s" % tool)
    if not args.no_readxl:
        ensure_readxl()
    tmp = os.path.join(DATA, "out")
    os.makedirs(tmp, exist_ok=True)
    results = [bench_size(rows, args, files[rows], tmp) for rows in sizes]
    write_results(args.results, results, args)


if __name__ == "__main__":
    main()
