// Serves build-web/ on loopback and opens it in the system's headless Chromium as a phone would.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = process.env.SLAPFLY_WEB_DIR || path.resolve(here, "../../build-web");

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream" };

export async function serve() {
  const server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (p.endsWith("/")) p += "index.html";
    const file = path.join(root, path.normalize(p));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403);
      res.end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
      res.end(data);
    });
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

function chromium() {
  if (process.env.SLAPFLY_CHROMIUM) return process.env.SLAPFLY_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error("no Chromium on PATH (set SLAPFLY_CHROMIUM)");
}

export async function launch() {
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
                "--autoplay-policy=no-user-gesture-required"];
  // Chromium refuses to start as root with its sandbox on; users' runs keep it.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  // Waits in the page can take minutes on a loaded machine; puppeteer's 3-minute call limit would end them.
  return puppeteer.launch({ executablePath: chromium(), headless: true, args, protocolTimeout: 0 });
}

// A 390x844 portrait phone at 3x with touch.
export async function phonePage(browser, log = []) {
  const page = await browser.newPage();
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => log.push("page error: " + e.message));
  await page.emulate({
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36",
  });
  return page;
}

// The control's rectangle in page CSS pixels when a person could tap it, else null.
export async function control(page, name) {
  return page.evaluate((name) => {
    if (!window.Module || !Module.ccall || !window.slapflyFirstFrame) return null;
    const buf = Module._malloc(16);
    const box = Module.canvas.getBoundingClientRect();
    const ok = Module.ccall("slapfly_control", "number", ["string", "number", "number"],
                            [name, buf, box.width / Module.canvas.width]);
    const r = Array.from(Module.HEAPF32.subarray(buf >> 2, (buf >> 2) + 4));
    Module._free(buf);
    return ok ? { x: box.left + r[0], y: box.top + r[1], w: r[2], h: r[3] } : null;
  }, name);
}

export async function number(page, name) {
  return page.evaluate((name) => Module.ccall("slapfly_number", "number", ["string"], [name]), name);
}

// Waits for the first of `names` that becomes tappable; returns [name, rect].
export async function waitForControl(page, names, timeoutMs = 180000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    for (const n of names) {
      const r = await control(page, n);
      if (r) return [n, r];
    }
    await new Promise((ok) => setTimeout(ok, 50));
  }
  const frames = await page.evaluate(() => Module.ccall("slapfly_frames", "number", [], []));
  await page.screenshot({ path: path.join(root, "test-shots", `timeout-${names[0]}.png`) });
  throw new Error(`none of ${names.join(", ")} became tappable in ${timeoutMs} ms (${frames} frames run)`);
}

export async function tap(page, r) {
  await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
}

// Taps the named control as a person would: again if it is still there a moment later (a panel that
// was still sliding in), until it has gone.
export async function press(page, name, timeoutMs = 180000) {
  const end = Date.now() + timeoutMs;
  let [, r] = await waitForControl(page, [name], timeoutMs);
  while (r && Date.now() < end) {
    await tap(page, r);
    const wait = Date.now() + 3000;
    while ((r = await control(page, name)) && Date.now() < wait) await new Promise((ok) => setTimeout(ok, 100));
  }
  if (r) throw new Error(`${name} is still there after ${timeoutMs} ms of tapping`);
}

export function stored(page, key) {
  return page.evaluate((k) => localStorage.getItem("slapfly/" + k), key);
}

// Mean and spread of the canvas's pixels inside a CSS rectangle (the whole canvas when none).
export async function pixelStats(page, r) {
  return page.evaluate((r) => {
    const c = Module.canvas, box = c.getBoundingClientRect(), k = c.width / box.width;
    const x = r ? Math.round((r.x - box.left) * k) : 0, y = r ? Math.round((r.y - box.top) * k) : 0;
    const w = r ? Math.max(1, Math.round(r.w * k)) : c.width, h = r ? Math.max(1, Math.round(r.h * k)) : c.height;
    const t = document.createElement("canvas");
    t.width = w;
    t.height = h;
    const g = t.getContext("2d");
    g.drawImage(c, x, y, w, h, 0, 0, w, h);
    const d = g.getImageData(0, 0, w, h).data;
    let sum = 0, sq = 0, n = 0;
    const colours = new Set();
    for (let i = 0; i < d.length; i += 16) {
      const v = (d[i] + d[i + 1] + d[i + 2]) / 3;
      sum += v;
      sq += v * v;
      n++;
      colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | d[i + 2] >> 4);
    }
    const mean = sum / n;
    return { mean, spread: Math.sqrt(Math.max(0, sq / n - mean * mean)), colours: colours.size };
  }, r || null);
}
