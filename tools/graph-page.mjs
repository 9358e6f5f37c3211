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
// The browser, the page and the bounds on every wait are tools/headless-page.mjs's.
import { decodePng, openPage, pageArguments } from "./headless-page.mjs";

const options = pageArguments("graph-page");
const { height } = options;
const { send, evaluate, errors, finish, saveScreenshot } =
  await openPage("graph-page", options, "window.graphPage && window.graphPage.ready");
const sleep = ms => new Promise(r => setTimeout(r, ms));

try {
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
      await send("Input.dispatchMouseEvent", { type, x: at.x, y: at.y });
    for (let i = 0; i < 50 && pointed === "none"; ++i) {
      await sleep(100);
      pointed = await evaluate(`(() => { const i = document.getElementById("info");
        return i.style.display === "block" ? [...i.querySelectorAll("td")].map(td => td.textContent).join("|") : "none"; })()`);
    }
    await send("Input.dispatchMouseEvent", { type: "mouseMoved", x: 1, y: height - 1 });
  }
  // With the atoms' charges (--atoms): pointing at the first charged nucleus shows its charge.
  const charged = await evaluate(`(() => { const g = window.graphPage;
    const a = g.data.nuclei.find(a => a.charge !== undefined);
    return a ? g.screenOf(a.xyz) : null; })()`);
  let pointedAtom = null;
  if (charged) {
    pointedAtom = "none";
    for (const type of ["mouseMoved", "mouseMoved"])
      await send("Input.dispatchMouseEvent", { type, x: charged.x, y: charged.y });
    for (let i = 0; i < 50 && pointedAtom === "none"; ++i) {
      await sleep(100);
      pointedAtom = await evaluate(`(() => { const i = document.getElementById("info");
        return i.style.display === "block" ? [...i.querySelectorAll("td")].map(td => td.textContent).join("|") : "none"; })()`);
    }
    await send("Input.dispatchMouseEvent", { type: "mouseMoved", x: 1, y: height - 1 });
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
  await saveScreenshot();
  // The canvas alone: the panels hidden, whatever is not the white background was drawn.
  await evaluate(`(() => { for (const p of document.querySelectorAll(".panel")) p.style.display = "none";
    return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))); })()`);
  const png = decodePng(Buffer.from((await send("Page.captureScreenshot", { format: "png" })).data, "base64"));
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
