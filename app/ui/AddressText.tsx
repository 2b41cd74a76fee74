// A translated text that names an e-mail address: the address (with what touches it) in a piece of
// its own, kept whole and moved to the next line when it does not fit where it starts; one that no
// line can hold flows on and breaks at the line's end, never first at a hyphen.
import { useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { addressPieces } from "./addressPieces";
import type { TranslationValues } from "../stores/page/translate";

/** The texts that name an address as "{{email}}". */
export type AddressKey =
  | "auth.verificationCodeSent"
  | "invite.verifyFingerprint"
  | "invite.unchangedVerified"
  | "invite.keyChangedWarning";

function Address({ text }: { text: string }) {
  const ref = useRef<HTMLSpanElement>(null);
  const [long, setLong] = useState(false);
  // Measured on one line as a box of the line's width at most: wider than that, no line holds it.
  useLayoutEffect(() => {
    const span = ref.current;
    const parent = span?.parentElement;
    if (!span || !parent) return;
    const measure = () => {
      const { display, whiteSpace } = span.style;
      span.style.display = "inline-block";
      span.style.whiteSpace = "nowrap";
      const tooLong = span.scrollWidth > span.clientWidth + 0.5;
      span.style.display = display;
      span.style.whiteSpace = whiteSpace;
      setLong(tooLong);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(parent);
    return () => observer.disconnect();
  }, [text]);
  return (
    <span ref={ref} className="ui-address" data-long={long ? "" : undefined}>
      {text}
    </span>
  );
}

export function AddressText({ i18nKey, values }: { i18nKey: AddressKey; values: TranslationValues }) {
  // The hook's function makes the text follow a language change.
  const { t } = useTranslation();
  return (
    <>
      {addressPieces(t(i18nKey, { skipInterpolation: true }), values).map((piece, i) =>
        piece.address ? <Address key={i} text={piece.text} /> : piece.text,
      )}
    </>
  );
}
