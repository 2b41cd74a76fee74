// A translated text that names an e-mail address: the address (with what touches it) in a piece of
// its own, on one line where it fits and broken anywhere, never first at a hyphen, where it must.
import { useTranslation } from "react-i18next";
import { addressPieces } from "./addressPieces";
import type { TranslationValues } from "./tableTranslator";

/** The texts that name an address as "{{email}}". */
export type AddressKey =
  | "auth.verificationCodeSent"
  | "invite.verifyFingerprint"
  | "invite.unchangedVerified"
  | "invite.keyChangedWarning";

export function AddressText({ i18nKey, values }: { i18nKey: AddressKey; values: TranslationValues }) {
  // The hook's function makes the text follow a language change.
  const { t } = useTranslation();
  return (
    <>
      {addressPieces(t(i18nKey, { skipInterpolation: true }), values).map((piece, i) =>
        piece.address ? (
          <span key={i} className="ui-address">
            {piece.text}
          </span>
        ) : (
          piece.text
        ),
      )}
    </>
  );
}
