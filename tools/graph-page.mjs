#!/usr/bin/env node
// Loads a graph.html of bondpath --all in headless Chromium, driven through the DevTools
// protocol on a pipe (no port, no extra package), and prints what a person would see, one
// "key value" line each: the console errors and uncaught exceptions, the counts of points and
// paths in the page's own data and of the shapes it drew, the nuclei whose spheres the viewer
// projects beyond its canvas and the least margin of any sphere to the canvas's edge (pixels),
// the share of the canvas that is not background, the table shown when the mouse points at the
// first bond point (cells joined by "|"), the same for the first nucleus where the page has the
// atoms' charges (with how many nuclei it coloured), and what the buttons change. Optionally
// saves a screenshot of the page as it opens.
//   node tools/graph-page.mjs CHROMIUM PAGE [--screenshot FILE.png] [--size WxH]
// Every wait has a bound: the whole run ends within 180 seconds, with exit status 1 if not.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { inflateSync } from "node:zlib";

const args = process.argv.slice(2);
if (args.length < 2) {
  console.error("usage: node graph-page.mjs CHROMIUM PAGE [--screenshot FILE.png] [--size WxH]");
  process.exit(2);
}
const [chromium, page] = args;
const option = name => { const i = args.indexOf(name); return i > 0 ? args[i + 1] : undefined; };
const [width, height] = (option("--size") || "900x700").split("x").map(Number);
const screenshot = option("--screenshot");

const profile = mkdtempSync(join(tmpdir(), "graph-page-"));
// As root in a container: no sandbox. No GPU here: WebGL runs on SwiftShader, which newer
// Chromium asks to be named. The background services would try the network, which is closed.
const browser = spawn(chromium, [
  "--headless", "--no-sandbox", "--disable-gpu", "--enable-unsafe-swiftshader",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--no-first-run", "--no-default-browser-check", "--remote-debugging-pipe",
  `--user-data-dir=${profile}`, "about:blank",
], { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });

function finish(status, message) {
  if (message) console.error("graph-page: " + message);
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
    ready = loaded && (await evaluate("Boolean(window.graphPage && window.graphPage.ready)"));
  }
  if (!ready) finish(1, "the page did not finish drawing within 90 seconds" +
                        (errors.length ? ": " + errors.join("; ") : ""));
  // Two frames, so that the last render has reached the canvas.
  await evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))");
  const counts = await evaluate(`(() => {
    const g = window.graphPage, data = {};
    for (const p of g.data.points) data[p.type] = (data[p.type] || 0) + 1;
    return { data, paths: g.data.paths.length, nuclei: g.data.nuclei.length, drawn: g.drawn };
  })()`);
  // Where each nucleus's sphere is on the screen, by the viewer's own projection, against the
  // canvas: its centre, and its radius from the offsets of its three axes (on the screen their
  // squares sum to twice the radius's square). The nuclei whose sphere is not wholly on the
  // canvas, and the least gap between a sphere and the canvas's edge (negative: beyond it).
  const view = await evaluate(`(() => {
    const g = window.graphPage, box = document.querySelector("#viewer canvas").getBoundingClientRect();
    const outside = [];
    let least = Infinity;
    g.data.nuclei.forEach((a, i) => {
      const c = g.screenOf(a.xyz);
      let squares = 0;
      for (let k = 0; k < 3; ++k) {
        const e = g.screenOf(a.xyz.map((v, j) => v + (j === k ? g.radii[i] : 0)));
        squares += (e.x - c.x) ** 2 + (e.y - c.y) ** 2;
      }
      const r = Math.sqrt(squares / 2);
      const gap = Math.min(c.x - box.left, box.right - c.x, c.y - box.top, box.bottom - c.y) - r;
      least = Math.min(least, gap);
      if (!(gap >= 0)) outside.push(a.label);
    });
    return { outside, least, width: box.width, height: box.height };
  })()`);
  // Pointing at the first bond point shows its values.
  const at = await evaluate(`(() => { const p = window.graphPage.data.points.find(p => p.type === "bcp");
    return p ? window.graphPage.screenOf(p.xyz) : null; })()`);
  let pointed = "none";
  if (at) {
    for (const type of ["mouseMoved", "mouseMoved"])
      await send("Input.dispatchMouseEvent", { type, x: at.x, y: at.y }, sessionId);
    for (let i = 0; i < 50 && pointed === "none"; ++i) {
      await sleep(100);
      pointed = await evaluate(`(() => { const i = document.getElementById("info");
        return i.style.display === "block" ? [...i.querySelectorAll("td")].map(td => td.textContent).join("|") : "none"; })()`);
    }
    await send("Input.dispatchMouseEvent", { type: "mouseMoved", x: 1, y: height - 1 }, sessionId);
  }
  // With the atoms' charges (--atoms): pointing at the first charged nucleus shows its charge.
  const charged = await evaluate(`(() => { const g = window.graphPage;
    const a = g.data.nuclei.find(a => a.charge !== undefined);
    return a ? g.screenOf(a.xyz) : null; })()`);
  let pointedAtom = null;
  if (charged) {
    pointedAtom = "none";
    for (const type of ["mouseMoved", "mouseMoved"])
      await send("Input.dispatchMouseEvent", { type, x: charged.x, y: charged.y }, sessionId);
    for (let i = 0; i < 50 && pointedAtom === "none"; ++i) {
      await sleep(100);
      pointedAtom = await evaluate(`(() => { const i = document.getElementById("info");
        return i.style.display === "block" ? [...i.querySelectorAll("td")].map(td => td.textContent).join("|") : "none"; })()`);
    }
    await send("Input.dispatchMouseEvent", { type: "mouseMoved", x: 1, y: height - 1 }, sessionId);
  }
  // The buttons: labels off, rings and cages off, no colouring; then each back.
  const toggled = await evaluate(`(() => {
    const last = () => Object.assign({}, window.graphPage.last);
    const legend = () => document.getElementById("legend").style.display;
    const out = {};
    document.getElementById("labels").click(); out.labelsOff = last().labels;
    document.getElementById("labels").click(); out.labelsOn = last().labels;
    document.getElementById("rings").click(); out.ringsOff = last().rcp + last().ccp;
    document.getElementById("rings").click(); out.ringsOn = last().rcp + last().ccp;
    const none = [...document.querySelectorAll("#colouring button")].find(b => b.textContent === "none");
    none.click(); out.legendOff = legend();
    document.querySelector("#colouring button").click(); out.legendOn = legend();
    return out; })()`);
  await evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))");
  if (screenshot) {
    const shot = await send("Page.captureScreenshot", { format: "png" }, sessionId);
    writeFileSync(screenshot, Buffer.from(shot.data, "base64"));
  }
  // The canvas alone: the panels hidden, whatever is not the white background was drawn.
  await evaluate(`(() => { for (const p of document.querySelectorAll(".panel")) p.style.display = "none";
    return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))); })()`);
  const png = decodePng(Buffer.from((await send("Page.captureScreenshot", { format: "png" }, sessionId)).data, "base64"));
  let drawn = 0;
  for (let i = 0; i < png.w * png.h; ++i) {
    const r = png.pixels[i * png.bpp], g = png.pixels[i * png.bpp + 1], b = png.pixels[i * png.bpp + 2];
    if (r < 245 || g < 245 || b < 245) ++drawn;
  }
  const lines = [`console-errors ${errors.length}`];
  for (const e of errors) lines.push(`error ${String(e).split("\n")[0]}`);
  for (const kind of ["bcp", "rcp", "ccp", "nna"]) {
    lines.push(`data-${kind} ${counts.data[kind] || 0}`);
    lines.push(`drawn-${kind} ${counts.drawn[kind]}`);
  }
  lines.push(`data-paths ${counts.paths}`, `drawn-paths ${counts.drawn.paths}`);
  lines.push(`data-nuclei ${counts.nuclei}`, `drawn-nuclei ${counts.drawn.nuclei}`);
  lines.push(`canvas-size ${view.width}x${view.height}`);
  lines.push(`nuclei-outside ${view.outside.length}`, `nuclei-outside-names ${view.outside.join(" ")}`);
  lines.push(`nuclei-least-margin ${Number.isFinite(view.least) ? view.least.toFixed(1) : "none"}`);
  lines.push(`canvas-drawn-fraction ${(drawn / (png.w * png.h)).toFixed(5)}`);
  lines.push(`pointed ${pointed}`);
  if (pointedAtom !== null)
    lines.push(`drawn-charged ${counts.drawn.charged}`, `pointed-atom ${pointedAtom}`);
  for (const [key, value] of Object.entries(toggled)) lines.push(`button-${key} ${value}`);
  console.log(lines.join("\n"));
  finish(0);
} catch (e) {
  finish(1, e.message);
}
