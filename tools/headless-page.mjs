// The headless Chromium that tools/graph-page.mjs and tools/nci-page.mjs drive, through the
// DevTools protocol on a pipe (no port, no extra package): their command line, the browser
// started, the page loaded and drawn, its console errors gathered, and the PNG decoder of its
// screenshots. Every wait has a bound: a tool's whole run ends within 180 seconds, with exit
// status 1 if not.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { inflateSync } from "node:zlib";

// The tool's command line: CHROMIUM PAGE [--screenshot FILE.png] [--size WxH].
export function pageArguments(tool) {
  const args = process.argv.slice(2);
  if (args.length < 2) {
    console.error(`usage: node ${tool}.mjs CHROMIUM PAGE [--screenshot FILE.png] [--size WxH]`);
    process.exit(2);
  }
  const option = name => { const i = args.indexOf(name); return i > 0 ? args[i + 1] : undefined; };
  const [width, height] = (option("--size") || "900x700").split("x").map(Number);
  return { chromium: args[0], page: args[1], width, height, screenshot: option("--screenshot") };
}

// Colour type 2 (RGB) or 6 (RGBA), 8 bits, no interlace: what Chromium writes.
export function decodePng(buffer) {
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

// Opens `page` in a new headless Chromium and waits until `readyExpression` holds in it. Gives
// send (a protocol command to the page's session), evaluate (an expression's value in the
// page), the console errors so far (kept up to date), saveScreenshot and finish (ends the
// process, the browser and its profile gone). `tool` names the messages.
export async function openPage(tool, { chromium, page, width, height, screenshot }, readyExpression) {
  const profile = mkdtempSync(join(tmpdir(), tool + "-"));
  // As root in a container: no sandbox. No GPU here: WebGL runs on SwiftShader, which newer
  // Chromium asks to be named. The background services would try the network, which is closed.
  const browser = spawn(chromium, [
    "--headless", "--no-sandbox", "--disable-gpu", "--enable-unsafe-swiftshader",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--no-default-browser-check", "--remote-debugging-pipe",
    `--user-data-dir=${profile}`, "about:blank",
  ], { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });

  function finish(status, message) {
    if (message) console.error(tool + ": " + message);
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
  function command(method, params = {}, sessionId) {
    const id = nextId++;
    browser.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    return new Promise((ok, fail) => pending.set(id, { ok, fail }));
  }
  const sleep = ms => new Promise(r => setTimeout(r, ms));

  try {
    const { targetId } = await command("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await command("Target.attachToTarget", { targetId, flatten: true });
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
    for (const domain of ["Runtime.enable", "Log.enable", "Page.enable"]) await command(domain, {}, sessionId);
    await command("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: false }, sessionId);
    let loaded = false;
    listeners.push(m => { if (m.sessionId === sessionId && m.method === "Page.loadEventFired") loaded = true; });
    await command("Page.navigate", { url: pathToFileURL(resolve(page)).href }, sessionId);
    const evaluate = async expression => (await command("Runtime.evaluate",
      { expression, returnByValue: true, awaitPromise: true }, sessionId)).result.value;
    let ready = false;
    for (let i = 0; i < 900 && !ready; ++i) {
      await sleep(100);
      ready = loaded && (await evaluate("Boolean(" + readyExpression + ")"));
    }
    if (!ready) finish(1, "the page did not finish drawing within 90 seconds" +
                          (errors.length ? ": " + errors.join("; ") : ""));
    const send = (method, params = {}) => command(method, params, sessionId);
    return {
      send, evaluate, errors, finish,
      async saveScreenshot() {
        if (!screenshot) return;
        const shot = await send("Page.captureScreenshot", { format: "png" });
        writeFileSync(screenshot, Buffer.from(shot.data, "base64"));
      },
    };
  } catch (e) {
    finish(1, e.message);
  }
}
