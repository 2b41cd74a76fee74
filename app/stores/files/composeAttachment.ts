/** An image waiting in the composer until its note is created. */
export interface ComposeAttachment {
  /** The file's name, or "pasted-image" for a pasted image without one. */
  name: string;
  mimeType: string;
  /** The file's bytes, unchanged. */
  data: Uint8Array;
  /** The natural size in pixels; both absent when the image does not decode. */
  width?: number;
  height?: number;
  /** An object URL over the bytes, shown as the thumbnail; revoked when the attachment goes. */
  previewUrl: string;
}
