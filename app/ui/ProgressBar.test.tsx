import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { ProgressBar } from "./ProgressBar";

describe("ProgressBar", () => {
  it.each([
    [-0.5, "0%"],
    [0.25, "25%"],
    [1.7, "100%"],
    [Number.NaN, "0%"],
  ])("progress %s fills %s of the track", (progress, width) => {
    const html = renderToStaticMarkup(<ProgressBar progress={progress} />);
    expect(html).toContain(`width:${width};background:var(--blue10)`);
  });

  it("takes a fill colour token or CSS colour and passes other properties to the track", () => {
    expect(renderToStaticMarkup(<ProgressBar progress={0.5} fillColor="$green10" />)).toContain(
      "background:var(--green10)",
    );
    const html = renderToStaticMarkup(
      <ProgressBar progress={0.5} fillColor="#123456" style={{ width: 80 }} />,
    );
    expect(html).toContain('style="width:80px"');
    expect(html).toContain("background:#123456");
  });
});
