// Key derivation, envelopes, key sets, identity keys, sealed boxes, signatures, fingerprints and ids.
export * from "./labels";
export { setArgon2Fn, defaultArgon2Params, argon2Bounds, checkArgon2Params } from "./argon2";
export type { Argon2Fn, Argon2Input, Argon2Params } from "./argon2";
export { argon2id } from "./argon2id";
export { hostArgon2id } from "./argon2Host";
export { deriveAccountSecrets } from "./accountSecrets";
export type { AccountSecrets } from "./accountSecrets";
export { encryptEnvelope, decryptEnvelope, isEnvelope, envelopeEpoch } from "./envelope";
export { isKeySet, keySetGenerations, keySetGeneration, appendKeyGeneration } from "./keySet";
export { wrapUnderDataKey, unwrapUnderDataKey } from "./dataKey";
export { sha256 } from "./hash";
export { randomKey, randomSalt } from "./random";
export {
  deriveXwingSeed,
  deriveIdentityKeys,
  buildPublicKeyBundle,
  parsePublicKeyBundle,
  isLegacyPublicKey,
} from "./identity";
export type { IdentityKeys, ParsedPublicKeyBundle } from "./identity";
export { eciesSeal, eciesOpen } from "./ecies";
export { signWithSeed, verifyWithBundle } from "./signature";
export { publicKeyFingerprint } from "./fingerprint";
export { accountFingerprint } from "./accountFingerprint";
export { uuidv7 } from "./uuid";
export {
  loginWithPassword,
  registerWithPassword,
  completeRegistration,
  changeAccountPassword,
  deleteAccountWithPassword,
} from "./accountFlows";
export type {
  LoginInput,
  RegisterInput,
  CompleteRegistrationInput,
  ChangePasswordInput,
  DeleteAccountInput,
} from "./accountFlows";
export { applySessionDeviceName } from "./deviceName";
export { createLocalNotebookKeys, loadLocalNotebookKeys } from "./localNotebook";
export type { AccountSession, PendingRegistration, LocalNotebookKeys } from "./accountTypes";
