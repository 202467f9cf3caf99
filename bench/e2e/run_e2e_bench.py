#!/usr/bin/python3
"""End-to-end benchmark: gridpack on workbooks of many kinds against the
decompression floors, and (with --sizes) on the bench book against the tools
a user would otherwise reach for. Writes bench/RESULTS.md.

Kinds (the default mode). For each kind of bench/workbook/make_kind_workbooks.py
(and the kind "bench", make_xlsx_bench_workbook.py's book) at each --rows
size: gridpack and `unzip -p` of the sheet part, on the .xlsx and on its .xlsb
(bench/e2e/xlsx_to_xlsb.mjs), in one interleaved hyperfine run; peak RSS at
--batch-size 5000 and 50000 (/usr/bin/time -v); the floor, the CPU that
cannot be avoided (bench/e2e/floor_cpu.cpp: ISA-L inflate of the parts the
conversion inflates, ZSTD level 1 over the page bodies of gridpack's output);
CPU per thread (thread_cpu.py, perf); and on the 200,000-row bench kind the
peak RSS at --batch-size 1. Each kind's figures are kept in
bench/data/kind-results.json and the "Workbook kinds" section of the results
file is rewritten from all of them (the rest of the file is kept).

    /usr/bin/python3 bench/e2e/run_e2e_bench.py [--kinds a,b] [--rows 200000,1000000]
        [--runs N] [--xlsb make|cached|none] [--no-threads] [--no-batch-one] [--fresh]
    /usr/bin/python3 bench/e2e/run_e2e_bench.py --rewrite-only   # the section from bench/data/kind-results.json

Bench book against other tools (--sizes): the 200,000 and 1,000,000-row bench
book with the equivalent CSV, the 200,000-row one also as .xlsb, gridpack
beside `unzip -p`, isal_inflate_part, DuckDB on the CSV and R's readxl, timed
side by side in one hyperfine run per size, peak memory from /usr/bin/time
-v. Rewrites the results file but for its "## Notes" and the kinds section.

    /usr/bin/python3 bench/e2e/run_e2e_bench.py --sizes 200000,1000000
        [--isal PATH] [--runs N] [--runs-large N] [--no-readxl] [--no-xlsb]
        [--baseline PATH] [--no-threads]

--baseline times an earlier gridpack in the same hyperfine run, so a change's
gain is a side-by-side ratio. Workbooks are cached under bench/data/ by a key
over their generator scripts, the kind and the row count, so each is written
once (--prepare-only writes them and stops).
Needs: hyperfine, unzip, /usr/bin/time, perf, node, the built gridpack,
floor_cpu and isal_inflate_part; for --sizes also Rscript with readxl
(installed with apt-get when missing).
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
KIND_GENERATOR = os.path.join(REPO, "bench", "workbook", "make_kind_workbooks.py")
KINDS = ("bench", "decimals17", "shortnums", "longtext", "categories", "inline", "sparse", "wide", "mixed")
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


def kind_rows(kind, rows):
    """Data rows of a kind's workbook at size `rows`: the wide kind (200
    columns) has a tenth of them, so that it holds as many cells."""
    return rows // 10 if kind == "wide" else rows


def prepare_kind(kind, rows, xlsb_mode="make"):
    """The cached .xlsx and .xlsb of one kind at one size, written when
    missing; the .xlsb is None with xlsb_mode "none", and with "cached" when
    it has not been written before. The file names carry a key over the
    generator scripts, the kind and the row count."""
    os.makedirs(DATA, exist_ok=True)
    generator = GENERATOR if kind == "bench" else KIND_GENERATOR
    rows = kind_rows(kind, rows)
    key = content_key("%s-%d" % (kind, rows), generator)
    xlsx = os.path.join(DATA, "kind-%s-%d-%s.xlsx" % (kind, rows, key))
    if not os.path.exists(xlsx):
        if kind == "bench":
            run(["/usr/bin/python3", generator, xlsx + ".tmp", str(rows)])
        else:
            run(["/usr/bin/python3", generator, kind, xlsx + ".tmp", str(rows)])
        os.replace(xlsx + ".tmp", xlsx)
    if xlsb_mode == "none":
        return xlsx, None
    xlsb = os.path.join(DATA, "kind-%s-%d-%s.xlsb" % (
        kind, rows, content_key("%s-%d" % (kind, rows), generator, TO_XLSB)))
    if not os.path.exists(xlsb):
        if xlsb_mode == "cached":
            return xlsx, None
        # The inline kind's strings stay in their cells; every other kind's
        # go to a shared-string table, as in the .xlsx.
        run(["node", "--max-old-space-size=16000", TO_XLSB, xlsx, xlsb + ".tmp.xlsb"] +
            (["--inline-strings"] if kind == "inline" else []))
        os.replace(xlsb + ".tmp.xlsb", xlsb)
    return xlsx, xlsb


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
    kinds_block = []
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
        block = find_kinds_block(text)
        if block:
            kinds_block = [text[block[0]:block[1]], ""]
            text = text[:block[0]] + text[block[1]:]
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
    lines += kinds_block
    lines += notes
    with open(path, "w") as f:
        f.write("\n".join(lines).rstrip("\n") + "\n")
    log("wrote " + path)


# ---------------------------------------------------------------------------
# Workbook kinds: one section of RESULTS.md, written between two markers.

KINDS_BEGIN = "<!-- workbook kinds: written by run_e2e_bench.py --kinds; edits are lost -->"
KINDS_END = "<!-- end of workbook kinds -->"
KIND_STORE = os.path.join(DATA, "kind-results.json")
RSS_BASE_KIB = 128 * 1024
BATCH_ONE_RSS_KIB = 512 * 1024


def find_kinds_block(text):
    """(start, end) of the per-kind section in `text`, markers included."""
    start = text.find(KINDS_BEGIN)
    if start < 0:
        return None
    end = text.find(KINDS_END, start)
    if end < 0:
        return None
    return start, end + len(KINDS_END)


def hyperfine_cpu(result):
    """Mean CPU seconds (user + system) of a hyperfine result."""
    return result.get("user", 0.0) + result.get("system", 0.0)


def floor_of(args, workbook, output):
    """{key: value} of one floor_cpu run (bench/e2e/floor_cpu.cpp)."""
    text = subprocess.run([args.floor, "--runs", str(args.floor_runs), workbook, output],
                          check=True, capture_output=True, text=True).stdout
    report = dict(line.split(" ", 1) for line in text.splitlines() if " " in line)
    if report.get("recompressed_pages_differing") != "0":
        log("warning: recompressed pages differ from the stored ones in " + output)
    return report


def busiest_share(roles):
    """(busiest thread's share of all CPU, its role) of a thread_cpu summary."""
    total = sum(v[0] for v in roles.values())
    role = max(roles, key=lambda r: roles[r][1])
    return (roles[role][1] / total if total else 0.0), role


def bench_kind(kind, rows, args, tmp):
    xlsx, xlsb = prepare_kind(kind, rows, args.xlsb)
    out = os.path.join(tmp, "kind-%s-%d.parquet" % (kind, rows))
    out_b = os.path.join(tmp, "kind-%s-%d-xlsb.parquet" % (kind, rows))
    commands = [("gridpack xlsx", [args.gridpack, "-i", xlsx, "-o", out]),
                ("unzip -p sheet.xml", ["unzip", "-p", xlsx, SHEET_XML])]
    if xlsb:
        commands += [("gridpack xlsb", [args.gridpack, "-i", xlsb, "-o", out_b]),
                     ("unzip -p sheet.bin", ["unzip", "-p", xlsb, SHEET_BIN])]
    load_before = load_average()
    export = os.path.join(tmp, "hyperfine-%s-%d.json" % (kind, rows))
    hf = ["hyperfine", "-N", "--warmup", "1", "--runs", str(args.runs), "--export-json", export]
    for name, argv in commands:
        hf += ["-n", name, " ".join(shlex.quote(a) for a in argv)]
    run(hf, stdout=subprocess.DEVNULL)
    with open(export) as f:
        timings = {r["command"]: r for r in json.load(f)["results"]}
    result = {
        "kind": kind, "rows": kind_rows(kind, rows), "size": rows, "runs": args.runs,
        "columns": 200 if kind == "wide" else COLUMNS,
        "date": datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"),
        "commands": [" ".join(shlex.quote(a) for a in argv) for _, argv in commands],
        "wall": {n: timings[n]["median"] for n, _ in commands},
        "cpu": {n: hyperfine_cpu(timings[n]) for n, _ in commands},
        "sheet_xml": part_size(xlsx, SHEET_XML),
        "sst": part_size(xlsx, SHARED_STRINGS) if has_part(xlsx, SHARED_STRINGS) else 0,
        "sheet_bin": part_size(xlsb, SHEET_BIN) if xlsb else None,
    }
    q = shlex.quote
    rss = {}
    for batch in (5000, 50000):
        command = "%s --batch-size %d -i %s -o %s" % (q(args.gridpack), batch, q(xlsx), q(out + ".rss"))
        rss[str(batch)] = time_v(command)[0]
        result["commands"].append("/usr/bin/time -v " + command)
    result["rss"] = rss
    if kind == "bench" and rows == XLSB_ROWS and args.batch_one:
        command = "%s --batch-size 1 -i %s -o %s" % (q(args.gridpack), q(xlsx), q(out + ".rss"))
        result["rss_batch_one"] = time_v(command)[0]
        result["commands"].append("/usr/bin/time -v " + command)
    if os.path.exists(out + ".rss"):
        os.remove(out + ".rss")
    result["floor"] = floor_of(args, xlsx, out)
    result["commands"].append("%s --runs %d %s %s" % (q(args.floor), args.floor_runs, q(xlsx), q(out)))
    if xlsb:
        result["floor_xlsb"] = floor_of(args, xlsb, out_b)
        result["commands"].append("%s --runs %d %s %s" % (q(args.floor), args.floor_runs, q(xlsb), q(out_b)))
    if args.threads:
        result["threads"] = thread_profile(commands[0][1])
        result["commands"].append("bench/e2e/thread_cpu.py -- " + result["commands"][0])
        if xlsb:
            result["threads_xlsb"] = thread_profile(commands[2][1])
            result["commands"].append("bench/e2e/thread_cpu.py -- " + result["commands"][2])
    result["load"] = (load_before, load_average())
    return result


def has_part(archive, part):
    with zipfile.ZipFile(archive) as z:
        return part in z.namelist()


def load_kind_store():
    if os.path.exists(KIND_STORE):
        with open(KIND_STORE) as f:
            return json.load(f)
    return {}


def mark(value, ok):
    return "%s %s" % (value, "(met)" if ok else "(**not met**)")


def kind_order(result):
    kind = result["kind"]
    return (result["size"], KINDS.index(kind) if kind in KINDS else len(KINDS), kind)


def kinds_section(store, args):
    results = sorted(store.values(), key=kind_order)
    lines = [
        KINDS_BEGIN,
        "## Workbook kinds",
        "",
        "Written by `/usr/bin/python3 bench/e2e/run_e2e_bench.py --kinds ... --rows ... --results"
        " bench/RESULTS.md`, which rewrites only this section (its measurements are kept in"
        " `bench/data/kind-results.json`, so sizes and kinds measured in separate runs come"
        " together here; `--fresh` starts over). The workbooks come from"
        " `bench/workbook/make_kind_workbooks.py` (the kind `bench` from"
        " `make_xlsx_bench_workbook.py`), the .xlsb of each from `bench/e2e/xlsx_to_xlsb.mjs`"
        " (SheetJS; strings in a shared-string table as Excel writes them, but for the inline"
        " kind, whose cells keep their text). Rows x 20 columns (wide: a tenth"
        " of the rows x 200 columns).",
        "",
        "Per kind: gridpack, `unzip -p` of the sheet part, gridpack on the .xlsb and `unzip -p`"
        " of sheet.bin timed in one interleaved hyperfine run (`-N`, one warm-up; median wall,"
        " mean CPU user+sys); peak RSS from one `/usr/bin/time -v` run each at `--batch-size`"
        " 5000 and 50000; the floor from `floor_cpu` (bench/e2e/floor_cpu.cpp: ISA-L inflate of"
        " the sheet part and the shared strings, plus ZSTD level 1 over the page bodies gridpack"
        " wrote, read back from its output; process CPU, best of %d); the busiest thread from"
        " one `thread_cpu.py` (perf) run, as a share of that run's CPU." % args.floor_runs,
        "",
        "Machine: " + machine() + ". Shared with other work: compare the ratios, which come"
        " from interleaved runs; the load average before and after each kind is in the last"
        " table. Paths are relative to the repository. gridpack: %s (git %s)." % (output_of([args.gridpack, "--version"]),
                                            output_of(["git", "-C", REPO, "rev-parse", "--short", "HEAD"])),
        "",
        "Targets: wall <= 0.6x `unzip -p` (goal 0.5x); CPU <= 2.0x the floor (goal 1.6x); no"
        " thread above 40% of the CPU; peak RSS <= 128 MiB + the shared-string part's"
        " uncompressed size at batch 5000 and 50000; .xlsb faster than its .xlsx and <= 0.5x"
        " `unzip -p` of sheet.bin.",
        "",
        "### .xlsx",
        "",
        "| kind | rows x columns | sheet part (MB) | shared strings (MB) | gridpack wall (s) | unzip -p wall (s) "
        "| wall / unzip -p | gridpack CPU (s) | unzip -p CPU (s) | floor CPU (s): inflate + zstd | CPU / floor "
        "| busiest thread | peak RSS 5000 / 50000 (MiB) |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    met = {}

    def count(target, ok):
        met.setdefault(target, [0, 0])[0 if ok else 1] += 1
        return ok

    for r in results:
        g, u = r["wall"]["gridpack xlsx"], r["wall"]["unzip -p sheet.xml"]
        cpu = r["cpu"]["gridpack xlsx"]
        fl = r["floor"]
        floor = float(fl["floor_cpu_seconds"])
        budget = RSS_BASE_KIB + r["sst"] / 1024.0
        rss_ok = all(v <= budget for v in r["rss"].values())
        busiest = "-"
        if r.get("threads"):
            share, role = busiest_share(r["threads"])
            busiest = mark("%.0f%% (%s)" % (100 * share, role), count("thread", share <= 0.40))
        lines.append("| %s | %s | %.1f | %.1f | %.3f | %.3f | %s | %.2f | %.2f | %.2f: %s + %s | %s | %s | %s |" % (
            r["kind"], "%s x %d" % (format(r["rows"], ","), r["columns"]), r["sheet_xml"] / 1e6, r["sst"] / 1e6, g, u,
            mark("%.2fx" % (g / u), count("wall", g <= 0.6 * u)), cpu, r["cpu"]["unzip -p sheet.xml"], floor,
            fl["inflate_cpu_seconds"], fl["zstd_cpu_seconds"],
            mark("%.2fx" % (cpu / floor), count("cpu", cpu <= 2.0 * floor)), busiest,
            mark("%.0f / %.0f (budget %.0f)" % (mib(r["rss"]["5000"]), mib(r["rss"]["50000"]), budget / 1024),
                 count("rss", rss_ok))))
    lines += ["", "### .xlsb", "",
              "| kind | rows x columns | sheet.bin (MB) | gridpack wall (s) | unzip -p wall (s) | wall / unzip -p "
              "| wall / .xlsx wall | gridpack CPU (s) | unzip -p CPU (s) | floor CPU (s) | CPU / floor | busiest thread |",
              "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for r in results:
        if r.get("sheet_bin") is None:
            continue
        b, u, x = r["wall"]["gridpack xlsb"], r["wall"]["unzip -p sheet.bin"], r["wall"]["gridpack xlsx"]
        cpu = r["cpu"]["gridpack xlsb"]
        floor = float(r["floor_xlsb"]["floor_cpu_seconds"])
        busiest = "-"
        if r.get("threads_xlsb"):
            share, role = busiest_share(r["threads_xlsb"])
            busiest = mark("%.0f%% (%s)" % (100 * share, role), count("thread", share <= 0.40))
        lines.append("| %s | %s | %.1f | %.3f | %.3f | %s | %s | %.2f | %.2f | %.2f | %s | %s |" % (
            r["kind"], "%s x %d" % (format(r["rows"], ","), r["columns"]), r["sheet_bin"] / 1e6, b, u,
            mark("%.2fx" % (b / u), count("xlsb wall", b <= 0.5 * u)),
            mark("%.2fx" % (b / x), count("xlsb faster", b < x)), cpu, r["cpu"]["unzip -p sheet.bin"], floor,
            mark("%.2fx" % (cpu / floor), count("cpu", cpu <= 2.0 * floor)), busiest))
    if not any(r.get("sheet_bin") is not None for r in results):
        lines += ["", "(No .xlsb measured: run with `--xlsb make`, the default, to write them.)"]
    names = {
        "wall": "wall <= 0.6x `unzip -p` (.xlsx)",
        "cpu": "CPU <= 2.0x the floor (.xlsx and .xlsb)",
        "thread": "no thread above 40% of the CPU (.xlsx and .xlsb)",
        "rss": "peak RSS <= 128 MiB + shared strings at batch 5000 and 50000",
        "xlsb faster": ".xlsb faster than its .xlsx",
        "xlsb wall": ".xlsb wall <= 0.5x `unzip -p` of sheet.bin",
    }
    lines += ["", "### Targets over all measured kinds", "", "| target | met | not met |", "|---|---:|---:|"]
    for key, text in names.items():
        if key in met:
            lines.append("| %s | %d | %d |" % (text, met[key][0], met[key][1]))
    for r in results:
        if "rss_batch_one" in r:
            v = r["rss_batch_one"]
            lines.append("| `--batch-size 1`, %s %s rows: peak RSS < 512 MiB | %s | %s |" % (
                r["kind"], format(r["rows"], ","), "%.0f MiB" % mib(v) if v < BATCH_ONE_RSS_KIB else "",
                "%.0f MiB" % mib(v) if v >= BATCH_ONE_RSS_KIB else ""))
    lines += ["", "### Runs", "", "| kind | rows | measured (UTC) | hyperfine runs | load average before; after |",
              "|---|---:|---|---:|---|"]
    for r in results:
        lines.append("| %s | %s | %s | %d | %s; %s |" % (r["kind"], format(r["rows"], ","), r["date"], r["runs"],
                                                       r["load"][0], r["load"][1]))
    lines += ["", "Commands (hyperfine runs the first two and, with an .xlsb, the next two, interleaved):", ""]
    for r in results:
        lines += ["%s, %s rows:" % (r["kind"], format(r["rows"], ",")), "", "```"]
        lines += [c.replace(REPO + "/", "") for c in r["commands"]]
        lines += ["```", ""]
    lines.append(KINDS_END)
    return lines


def write_kinds_section(path, store, args):
    text = ""
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
    section = "\n".join(kinds_section(store, args))
    block = find_kinds_block(text)
    if block:
        text = text[:block[0]] + section + text[block[1]:]
    else:
        index = text.find("\n## Notes")
        if index >= 0:
            text = text[:index + 1] + section + "\n\n" + text[index + 1:]
        else:
            text = text.rstrip("\n") + "\n\n" + section + "\n"
    with open(path, "w") as f:
        f.write(text)
    log("wrote " + path)


def run_kinds(args):
    tmp = os.path.join(DATA, "out")
    os.makedirs(tmp, exist_ok=True)
    for tool in (args.gridpack, args.floor):
        if not os.access(tool, os.X_OK):
            sys.exit("not built: %s" % tool)
    if args.fresh and os.path.exists(KIND_STORE):
        os.remove(KIND_STORE)
    for rows in [int(r) for r in args.rows.split(",")]:
        for kind in args.kinds.split(","):
            result = bench_kind(kind, rows, args, tmp)
            # Read again: another run may have stored kinds meanwhile.
            store = load_kind_store()
            store["%s/%d" % (kind, rows)] = result
            with open(KIND_STORE, "w") as f:
                json.dump(store, f, indent=1)
            write_kinds_section(args.results, store, args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gridpack", default=os.path.join(REPO, "build", "src", "cli", "gridpack"))
    parser.add_argument("--isal", default=os.path.join(REPO, "build", "bench", "e2e", "isal_inflate_part"))
    parser.add_argument("--sizes", help="the report on the bench book with the other tools"
                        " (the whole file but the kinds section), at these sizes, e.g. 200000,1000000")
    parser.add_argument("--runs", type=int, default=5, help="hyperfine runs per command")
    parser.add_argument("--runs-large", type=int, default=3)
    parser.add_argument("--prepare-only", action="store_true")
    parser.add_argument("--kinds", default=",".join(KINDS),
                        help="workbook kinds to measure, comma-separated (default: all)")
    parser.add_argument("--rows", default="200000", help="sizes of the kinds, comma-separated")
    parser.add_argument("--floor", default=os.path.join(REPO, "build", "bench", "e2e", "floor_cpu"))
    parser.add_argument("--floor-runs", type=int, default=3)
    parser.add_argument("--fresh", action="store_true", help="forget the kinds measured before")
    parser.add_argument("--rewrite-only", action="store_true",
                        help="only rewrite the kinds section from the kinds measured before")
    parser.add_argument("--no-batch-one", dest="batch_one", action="store_false",
                        help="skip the --batch-size 1 run of the 200,000-row bench kind")
    parser.add_argument("--no-readxl", action="store_true")
    parser.add_argument("--no-xlsb", action="store_true", help="leave out the .xlsb workbook")
    parser.add_argument("--xlsb", choices=("make", "cached", "none"), default="make",
                        help="kinds: write each kind's .xlsb when missing (make), use it only when"
                        " written before (cached), or leave it out (none; also --no-xlsb)")
    parser.add_argument("--results", default=os.path.join(REPO, "bench", "RESULTS.md"))
    parser.add_argument("--baseline", help="an earlier gridpack to time side by side with --gridpack")
    parser.add_argument("--no-threads", dest="threads", action="store_false",
                        help="skip the per-thread CPU profile (needs perf)")
    args = parser.parse_args()
    args.gridpack = os.path.abspath(args.gridpack)
    args.isal = os.path.abspath(args.isal)
    if args.baseline:
        args.baseline = os.path.abspath(args.baseline)
    if args.no_xlsb:
        args.xlsb = "none"
    if args.prepare_only and not args.sizes:
        for rows in [int(r) for r in args.rows.split(",")]:
            for kind in args.kinds.split(","):
                prepare_kind(kind, rows, args.xlsb)
        return
    if args.rewrite_only:
        write_kinds_section(args.results, load_kind_store(), args)
        return
    if not args.sizes:
        args.floor = os.path.abspath(args.floor)
        run_kinds(args)
        return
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
