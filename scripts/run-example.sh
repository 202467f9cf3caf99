#!/usr/bin/env bash
# Sets up and builds gridpack, then converts the bundled sample workbook.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh" runtime

mkdir -p out
./build/src/cli/gridpack --input examples/sample.xlsx --output out/sample.parquet
echo "Output written to $root/out/sample.parquet"
