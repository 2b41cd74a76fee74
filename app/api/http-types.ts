// What the API client needs of the function that performs one HTTP exchange.

export interface ApiFetchInit {
  method?: string;
  headers?: Record<string, string>;
  body?: Uint8Array;
  signal?: AbortSignal;
}

export interface ApiFetchResponse {
  readonly ok: boolean;
  readonly status: number;
  readonly statusText: string;
  readonly url: string;
  arrayBuffer(): Promise<ArrayBuffer>;
  text(): Promise<string>;
  /** A second copy whose body can be read independently of this one. */
  clone(): ApiFetchResponse;
  /** Present when the body can be dropped unread. */
  readonly body?: { cancel(): Promise<void> } | null;
}

export type ApiFetch = (url: string, init?: ApiFetchInit) => Promise<ApiFetchResponse>;
