// The web build's budgets, measured: download size (raw and gzip), first frame after navigation in
// headless Chromium, frame time of the main scene at phone size, and the ragdoll flight in wasm against
// the native engine. Usage: node web/bench/budget.mjs [--native build/bench_physics_bench] [--out FILE]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

import * as h from "../test/harness.mjs";

const argv = process.argv.slice(2);
const arg = (name) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : null);
const out = arg("--out") || path.join(h.root, "web-budget.json");
const native = arg("--native");

const figures = {};
// Download: what the page fetches.
let raw = 0, gz = 0;
for (const f of ["index.html", "slapfly.js", "slapfly.wasm", "slapfly.data"]) {
  const bytes = fs.readFileSync(path.join(h.root, f));
  raw += bytes.length;
  gz += zlib.gzipSync(bytes, { level: 9 }).length;
  figures[`bytes_${f}`] = bytes.length;
}
figures.download_mb = raw / 1e6;
figures.download_gzip_mb = gz / 1e6;

// First frame and frame time, in a phone-sized headless Chromium (software GL), page on loopback.
const site = await h.serve();
const browser = await h.launch();
try {
  const firsts = [];
  for (let i = 0; i < 5; i++) {
    const context = await browser.createBrowserContext();
    const page = await h.phonePage(context);
    await page.goto(site.url);
    await page.waitForFunction("window.slapflyFirstFrame", { timeout: 60000 });
    firsts.push(await page.evaluate("window.slapflyFirstFrame"));
    if (i === 0) {
      // The main scene (menu over the first level): real seconds between animation frames.
      const ms = await page.evaluate(() => new Promise((done) => {
        const t = [];
        const tick = (now) => {
          t.push(now);
          if (t.length < 181) requestAnimationFrame(tick);
          else done(t.slice(1).map((v, k) => v - t[k]).sort((a, b) => a - b));
        };
        requestAnimationFrame(tick);
      }));
      figures.frame_ms_median = ms[ms.length >> 1];
      figures.frame_ms_p90 = ms[Math.floor(ms.length * 0.9)];
    }
    await context.close();
  }
  firsts.sort((a, b) => a - b);
  figures.first_frame_ms_median = firsts[firsts.length >> 1];
  figures.first_frame_ms_best = firsts[0];
} finally {
  await browser.close();
  site.server.close();
}

// The ragdoll flight: wasm under node, beside the native engine's figure from the same machine.
const wasm = JSON.parse(execFileSync(process.execPath, ["--no-experimental-fetch", "bench_ragdoll_flight.js"],
                                     { cwd: h.root }).toString());
figures.wasm_us_per_step = wasm.us_per_step_median;
if (native) {
  const report = JSON.parse(execFileSync(native, ["--benchmark_filter=Engine", "--benchmark_format=json"],
                                         { stdio: ["ignore", "pipe", "ignore"] }).toString());
  const b = report.benchmarks.find((x) => x.name.includes("Engine"));
  figures.native_us_per_step = b.us_per_step_median;
  figures.wasm_over_native = wasm.us_per_step_median / b.us_per_step_median;
}
fs.writeFileSync(out, JSON.stringify(figures, null, 1) + "\n");
for (const [k, v] of Object.entries(figures)) console.log(`${k}: ${typeof v === "number" ? +v.toFixed(3) : v}`);
