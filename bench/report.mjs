// The figures of the benchmarks: each benchmark prints its own lines as it measures and
// records every figure with the baseline measured beside it in the same run; bench/run
// ends with `node bench/report.mjs <results file>`, which prints them all as one table.
import fs from "node:fs";

const results = process.env.BENCH_RESULTS;

/**
 * Records one figure. `value` and `baseline.value` are in `unit`; `goal` is { max }
 * (value ≤ max), { min } (value ≥ min) or { ratio } (value / baseline ≤ ratio), with `text`
 * saying it.
 */
export function record({ figure, value, unit = "ms", baseline = null, goal = null }) {
  const row = { figure, value, unit, baseline, goal };
  if (results) fs.appendFileSync(results, JSON.stringify(row) + "\n");
  return row;
}

const shown = (value, unit) => (value === null || value === undefined ? "-" : `${Number(value).toFixed(value < 10 ? 1 : 0)} ${unit}`);

function met({ value, baseline, goal }) {
  if (!goal) return "";
  if (goal.max !== undefined) return value <= goal.max ? "yes" : "NO";
  if (goal.min !== undefined) return value >= goal.min ? "yes" : "NO";
  if (goal.ratio !== undefined && baseline?.value) return value / baseline.value <= goal.ratio ? "yes" : "NO";
  return "";
}

function printTable(file) {
  const rows = fs.readFileSync(file, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
  const table = [["figure", "measured", "baseline (same run)", "ratio", "goal", "met"]];
  for (const row of rows) {
    const ratio = row.baseline?.value ? `${(row.value / row.baseline.value).toFixed(2)}x` : "-";
    const baseline = row.baseline ? `${shown(row.baseline.value, row.unit)} ${row.baseline.name}` : "-";
    table.push([row.figure, shown(row.value, row.unit), baseline, ratio, row.goal?.text ?? "-", met(row)]);
  }
  const widths = table[0].map((_, column) => Math.max(...table.map((cells) => cells[column].length)));
  console.log("\nsummary: every figure beside its baseline and its goal");
  for (const cells of table) console.log(cells.map((cell, column) => cell.padEnd(widths[column])).join("  ").trimEnd());
}

if (import.meta.url === `file://${process.argv[1]}`) printTable(process.argv[2]);
