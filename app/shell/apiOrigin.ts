// The API server's origin, the host's build setting PEMRA_API_ORIGIN, put in by the page build.
declare const __PEMRA_API_ORIGIN__: string;

export const apiOrigin: string = __PEMRA_API_ORIGIN__;
