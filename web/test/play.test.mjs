// The web build as a phone plays it: touch only, in headless Chromium, against build-web/.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import * as h from "./harness.mjs";

let site, browser;
const shots = path.join(h.root, "test-shots");

before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  site = await h.serve();
  browser = await h.launch();
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

async function open(context, query = "", log = []) {
  const page = await h.phonePage(await context, log);
  await page.goto(site.url + query);
  await page.waitForFunction("window.slapflyFirstFrame || window.slapflyError", { timeout: 60000 });
  assert.equal(await page.evaluate("window.slapflyError || null"), null, log.join("\n"));
  return page;
}

async function drag(page, dx) {
  const box = await page.evaluate(() => {
    const b = Module.canvas.getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height * 0.6 };
  });
  await page.touchscreen.touchStart(box.x, box.y);
  for (let i = 1; i <= 10; i++) {
    await page.touchscreen.touchMove(box.x + (dx * i) / 10, box.y);
    await new Promise((ok) => setTimeout(ok, 16));
  }
  await page.touchscreen.touchEnd();
}

test("a level played by touch alone pays into the purse, and a reload keeps purse and level", async () => {
  const context = await browser.createBrowserContext();
  const log = [];
  const page = await open(context, "", log);
  const [first] = await h.waitForControl(page, ["PlayButton", "SlapButton"]);
  if (first === "PlayButton") await h.press(page, "PlayButton");
  const [, slap] = await h.waitForControl(page, ["SlapButton"]);

  // The prompt: a real picture with the HUD on it.
  const whole = await h.pixelStats(page);
  assert.ok(whole.spread > 12 && whole.colours > 40, `blank picture: ${JSON.stringify(whole)}`);
  const button = await h.pixelStats(page, slap);
  assert.ok(button.spread > 8, `no SLAP button drawn: ${JSON.stringify(button)}`);
  await page.screenshot({ path: path.join(shots, "prompt.png") });

  await h.press(page, "SlapButton");
  await new Promise((ok) => setTimeout(ok, 1500));
  await drag(page, 120);
  await page.screenshot({ path: path.join(shots, "flight.png") });
  await h.press(page, "CollectTap");
  const [claim] = await h.waitForControl(page, ["ClaimButton", "ContinueButton"]);
  await h.press(page, claim);
  await h.waitForControl(page, ["PlayButton", "SlapButton"]);

  const money = Number(await h.stored(page, "Money").then((v) => v?.slice(2)));
  const level = Number(await h.stored(page, "Level").then((v) => v?.slice(2)));
  assert.ok(money > 0, `no payout saved (${money}); log:\n${log.slice(-20).join("\n")}`);
  assert.equal(level, 1);
  assert.equal(await h.number(page, "PurseAmount"), money);

  await page.reload();
  await page.waitForFunction("window.slapflyFirstFrame", { timeout: 60000 });
  await h.waitForControl(page, ["PlayButton", "SlapButton"]);
  assert.equal(await h.number(page, "PurseAmount"), money);
  assert.equal(Number((await h.stored(page, "Level")).slice(2)), 1);
  await context.close();
});

test("?autoplay=1&levels=1 plays a level and hands the summary to the page", async () => {
  const context = await browser.createBrowserContext();
  const page = await open(context, "?autoplay=1&levels=1");
  await page.waitForFunction("window.slapflyExitCode !== undefined", { timeout: 600000, polling: 500 });
  const s = await page.evaluate(() => ({ code: window.slapflyExitCode, summary: window.slapflySummary }));
  assert.equal(s.code, 0);
  assert.equal(s.summary.levels.length, 1);
  for (const l of s.summary.levels) assert.ok(l.distance > 0 && l.payout > 0, JSON.stringify(l));
  await context.close();
});

test("a browser without WebGL2 is told so instead of getting a blank page", async () => {
  const context = await browser.createBrowserContext();
  const page = await h.phonePage(await context);
  await page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : get.call(this, kind, ...rest);
    };
  });
  await page.goto(site.url);
  const text = await page.$eval("#message", (e) => e.textContent);
  assert.match(text, /WebGL2/);
  assert.equal(await page.evaluate(() => !!document.querySelector('script[src="slapfly.js"]')), false);
  await context.close();
});

test("refused storage: the game plays and says once that progress will not be saved", async () => {
  const context = await browser.createBrowserContext();
  const page = await h.phonePage(await context);
  await page.evaluateOnNewDocument(() => {
    Storage.prototype.setItem = function () {
      throw new DOMException("denied", "QuotaExceededError");
    };
  });
  await page.goto(site.url);
  await page.waitForFunction("window.slapflyFirstFrame || window.slapflyError", { timeout: 120000 });
  assert.equal(await page.evaluate("window.slapflyError || null"), null);
  assert.match(await page.$eval("#notice", (e) => e.textContent), /will not be saved/);
  await h.waitForControl(page, ["PlayButton", "SlapButton"]);
  await context.close();
});

test("a damaged stored entry is reset with one line and the rest is kept", async () => {
  const context = await browser.createBrowserContext();
  const log = [];
  const page = await h.phonePage(await context, log);
  await page.goto(site.url + "index.html?none");  // same origin: write the store before the game reads it
  await page.evaluate(() => {
    localStorage.setItem("slapfly/Money", "i:123");
    localStorage.setItem("slapfly/Level", "garbage");
  });
  await page.reload();
  await page.waitForFunction("window.slapflyFirstFrame || window.slapflyError", { timeout: 120000 });
  assert.equal(await page.evaluate("window.slapflyError || null"), null);
  await h.waitForControl(page, ["PlayButton", "SlapButton"]);
  assert.equal(log.filter((l) => l.includes('"Level" was damaged')).length, 1, log.join("\n"));
  assert.equal(await page.evaluate(() => localStorage.getItem("slapfly/Level")), null);
  assert.equal(await h.number(page, "PurseAmount"), 123);
  await context.close();
});


test("a hidden tab pauses the game, and it is still paused when the tab comes back", async () => {
  const context = await browser.createBrowserContext();
  const page = await open(context);
  const [first] = await h.waitForControl(page, ["PlayButton", "SlapButton"]);
  if (first === "PlayButton") await h.press(page, "PlayButton");
  await h.waitForControl(page, ["SlapButton"]);
  const hide = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await hide(true);
  await h.waitForControl(page, ["ResumeButton"]);
  await hide(false);
  await new Promise((ok) => setTimeout(ok, 1000));
  assert.ok(await h.control(page, "ResumeButton"), "the game resumed by itself");
  assert.equal(await h.control(page, "SlapButton"), null);
  await h.press(page, "ResumeButton");
  await h.waitForControl(page, ["SlapButton"]);
  await context.close();
});
