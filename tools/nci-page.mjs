#!/usr/bin/env node
// Loads an nci.html of bondpath --nci in headless Chromium, driven through the DevTools protocol
// on a pipe as tools/graph-page.mjs drives graph.html, and prints what a person would see, one
// "key value" line each: the console errors and uncaught exceptions, the points of the page's
// grid, the shapes it drew, the share of the canvas that is not background, and the pixels of
// the surface's three colours (blue, green, red: the canvas with the surface, less the canvas
// without it, so that the atoms' own colours do not count), and the page's values of s and
// sign(lambda2)rho at each weak bond and ring point of its graph ("weak TYPE RHO S SIGNRHO").
// Optionally saves a screenshot.
//   node tools/nci-page.mjs CHROMIUM PAGE [--screenshot FILE.png] [--size WxH]
// Every wait has a bound: the whole run ends within 180 seconds, with exit status 1 if not.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { inflateSync } from "node:zlib";

const args = process.argv.slice(2);
if (args.length < 2) {
  console.error("usage: node nci-page.mjs CHROMIUM PAGE [--screenshot FILE.png] [--size WxH]");
  process.exit(2);
}
const [chromium, page] = args;
const option = name => { const i = args.indexOf(name); return i > 0 ? args[i + 1] : undefined; };
const [width, height] = (option("--size") || "900x700").split("x").map(Number);
const screenshot = option("--screenshot");

const profile = mkdtempSync(join(tmpdir(), "nci-page-"));
// As root in a container: no sandbox. No GPU here: WebGL runs on SwiftShader, which newer
// Chromium asks to be named. The background services would try the network, which is closed.
const browser = spawn(chromium, [
  "--headless", "--no-sandbox", "--disable-gpu", "--enable-unsafe-swiftshader",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--no-first-run", "--no-default-browser-check", "--remote-debugging-pipe",
  `--user-data-dir=${profile}`, "about:blank",
], { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });

function finish(status, message) {
  if (message) console.error("nci-page: " + message);
  try { browser.kill("SIGKILL"); } catch (e) { /* gone already */ }
  try { rmSync(profile, { recursive: true, force: true }); } catch (e) { /* best effort */ }
  process.exit(status);
}
setTimeout(() => finish(1, "no result within 180 seconds"), 180000).unref();
browser.on("error", e => finish(1, "cannot start " + chromium + ": " + e.message));

// The protocol: JSON messages ended by a NUL byte, commands answered by id.
const pending = new Map(), listeners = [];
let nextId = 1, buffered = Buffer.alloc(0);
browser.stdio[4].on("data", chunk => {
  buffered = Buffer.concat([buffered, chunk]);
  let end;
  while ((end = buffered.indexOf(0)) >= 0) {
    const message = JSON.parse(buffered.subarray(0, end).toString("utf8"));
    buffered = buffered.subarray(end + 1);
    if (message.id && pending.has(message.id)) {
      const { ok, fail } = pending.get(message.id);
      pending.delete(message.id);
      if (message.error) fail(new Error(JSON.stringify(message.error))); else ok(message.result);
    } else if (message.method) {
      for (const l of listeners) l(message);
    }
  }
});
function send(method, params = {}, sessionId) {
  const id = nextId++;
  browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
  return new Promise((ok, fail) => pending.set(id, { ok, fail }));
}
const sleep = ms => new Promise(r => setTimeout(r, ms));

// Colour type 2 (RGB) or 6 (RGBA), 8 bits, no interlace: what Chromium writes.
function decodePng(buffer) {
  let at = 8, w = 0, h = 0, type = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at), kind = buffer.toString("latin1", at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (kind === "IHDR") {
      w = body.readUInt32BE(0); h = body.readUInt32BE(4); type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error("unexpected PNG layout");
    } else if (kind === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data)), bpp = type === 6 ? 4 : 3, stride = w * bpp;
  const pixels = Buffer.alloc(h * stride);
  for (let y = 0; y < h; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? pixels[y * stride + x - bpp] : 0, b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? pixels[(y - 1) * stride + x - bpp] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { w, h, bpp, pixels };
}

try {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await send("Target.attachToTarget", { targetId, flatten: true });
  const errors = [];
  listeners.push(m => {
    if (m.sessionId !== sessionId) return;
    if (m.method === "Runtime.exceptionThrown")
      errors.push(m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text);
    else if (m.method === "Runtime.consoleAPICalled" && (m.params.type === "error" || m.params.type === "assert"))
      errors.push(m.params.args.map(a => a.value ?? a.description).join(" "));
    else if (m.method === "Log.entryAdded" && m.params.entry.level === "error")
      errors.push(m.params.entry.text);
  });
  for (const domain of ["Runtime.enable", "Log.enable", "Page.enable"]) await send(domain, {}, sessionId);
  await send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: false }, sessionId);
  let loaded = false;
  listeners.push(m => { if (m.sessionId === sessionId && m.method === "Page.loadEventFired") loaded = true; });
  await send("Page.navigate", { url: pathToFileURL(resolve(page)).href }, sessionId);
  const evaluate = async expression => (await send("Runtime.evaluate",
    { expression, returnByValue: true, awaitPromise: true }, sessionId)).result.value;
  let ready = false;
  for (let i = 0; i < 900 && !ready; ++i) {
    await sleep(100);
    ready = loaded && (await evaluate("Boolean(window.nciPage && window.nciPage.ready)"));
  }
  if (!ready) finish(1, "the page did not finish drawing within 90 seconds" +
                        (errors.length ? ": " + errors.join("; ") : ""));
  const frames = "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))";
  await evaluate(frames);
  const counts = await evaluate(`(() => { const p = window.nciPage;
    return { points: p.points, drawn: p.drawn, nuclei: p.data.graph.nuclei.length,
             paths: p.data.graph.paths.length, cps: p.data.graph.points.length }; })()`);
  // The page's own values at its graph's weak bond and ring points (rho below the cut).
  const weak = await evaluate(`(() => { const p = window.nciPage;
    return p.data.graph.points.filter(q => (q.type === "bcp" || q.type === "rcp") && q.values.rho < p.data.rhoCut)
      .map(q => { const v = p.valuesAt(q.xyz); return [q.type, q.values.rho, v.s, v.signRho].join(" "); }); })()`);
  if (screenshot) {
    const shot = await send("Page.captureScreenshot", { format: "png" }, sessionId);
    writeFileSync(screenshot, Buffer.from(shot.data, "base64"));
  }
  // The canvas alone, with the surface and without it.
  const canvas = async () => {
    await evaluate(frames);
    return decodePng(Buffer.from((await send("Page.captureScreenshot", { format: "png" }, sessionId)).data, "base64"));
  };
  await evaluate(`(() => { for (const p of document.querySelectorAll(".panel")) p.style.display = "none"; return true; })()`);
  const withSurface = await canvas();
  await evaluate(`(() => { document.getElementById("surface").click(); return true; })()`);
  const without = await canvas();
  const surfaceOff = await evaluate("window.nciPage.last.surface");
  // A pixel's hue class: one channel well above the other two.
  const hue = (png, i) => {
    const r = png.pixels[i * png.bpp], g = png.pixels[i * png.bpp + 1], b = png.pixels[i * png.bpp + 2];
    if (b > r + 50 && b > g + 50) return "blue";
    if (g > r + 50 && g > b + 50) return "green";
    if (r > g + 50 && r > b + 50) return "red";
    return null;
  };
  let drawn = 0;
  const colours = { blue: 0, green: 0, red: 0 };
  for (let i = 0; i < withSurface.w * withSurface.h; ++i) {
    const r = withSurface.pixels[i * withSurface.bpp], g = withSurface.pixels[i * withSurface.bpp + 1],
          b = withSurface.pixels[i * withSurface.bpp + 2];
    if (r < 245 || g < 245 || b < 245) ++drawn;
    const h = hue(withSurface, i);
    if (h && h !== hue(without, i)) ++colours[h];
  }
  const lines = [`console-errors ${errors.length}`];
  for (const e of errors) lines.push(`error ${String(e).split("\n")[0]}`);
  lines.push(`grid-points ${counts.points}`, `data-nuclei ${counts.nuclei}`, `drawn-nuclei ${counts.drawn.nuclei}`);
  lines.push(`data-paths ${counts.paths}`, `drawn-paths ${counts.drawn.paths}`);
  lines.push(`data-points ${counts.cps}`, `drawn-points ${counts.drawn.points}`);
  lines.push(`drawn-surface ${counts.drawn.surface}`, `button-surfaceOff ${surfaceOff}`);
  lines.push(`canvas-drawn-fraction ${(drawn / (withSurface.w * withSurface.h)).toFixed(5)}`);
  for (const [key, value] of Object.entries(colours)) lines.push(`surface-${key} ${value}`);
  for (const w of weak) lines.push(`weak ${w}`);
  console.log(lines.join("\n"));
  finish(0);
} catch (e) {
  finish(1, e.message);
}
