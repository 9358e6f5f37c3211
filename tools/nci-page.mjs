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
// The browser, the page and the bounds on every wait are tools/headless-page.mjs's.
import { decodePng, openPage, pageArguments } from "./headless-page.mjs";

const options = pageArguments("nci-page");
const { send, evaluate, errors, finish, saveScreenshot } =
  await openPage("nci-page", options, "window.nciPage && window.nciPage.ready");

try {
  const frames = "new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))";
  await evaluate(frames);
  const counts = await evaluate(`(() => { const p = window.nciPage;
    return { points: p.points, drawn: p.drawn, nuclei: p.data.graph.nuclei.length,
             paths: p.data.graph.paths.length, cps: p.data.graph.points.length }; })()`);
  // The page's own values at its graph's weak bond and ring points (rho below the cut).
  const weak = await evaluate(`(() => { const p = window.nciPage;
    return p.data.graph.points.filter(q => (q.type === "bcp" || q.type === "rcp") && q.values.rho < p.data.rhoCut)
      .map(q => { const v = p.valuesAt(q.xyz); return [q.type, q.values.rho, v.s, v.signRho].join(" "); }); })()`);
  await saveScreenshot();
  // The canvas alone, with the surface and without it.
  const canvas = async () => {
    await evaluate(frames);
    return decodePng(Buffer.from((await send("Page.captureScreenshot", { format: "png" })).data, "base64"));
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
