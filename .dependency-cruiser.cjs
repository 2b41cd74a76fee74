// The page's module graph: each folder of app/ imports only the folders below it, and no module
// imports itself through others (type-only imports count too). Run by `npm run lint` and the
// lint step of scripts/test.sh through scripts/depcruise.mjs.

// Bottom to top. A folder may use the folders before it in this list, never those after it.
const folders = [
  "host", // the page's side of the host: invoke, logging, notifications, start-up marks
  "state", // the reactive database and the operation stores
  "api", // the wire codec, the API client and the WebSocket RPC
  "db", // the adapter, the migrations and the repositories
  "crypto", // keys, envelopes, signatures and the account flows
  "docs", // note documents, converters, export and import
  "sync", // the sync engine and the application events
  "stores", // the stores, the features and the session controller
  "ui", // the theme, the shared pieces and dialogs, the text tables
  "notes", // the notes workspace
  "sharing", // invitations, members and verification
  "shell", // the main window, navigation and sign-in
  "settings", // settings, support and diagnostics
];

// The composition root: the page's entry and its routes put every folder together.
const compositionRoot = "^app/shell/(main\\.ts|AppRoutes\\.tsx)$";

// Tests and their support build whole pages of real parts, so they may reach any folder (a
// store's test drives the screen above it, a screen's test signs in through the session
// controller). Product code never imports them (rule no-test-code-in-product).
const testSide = [
  "\\.test\\.tsx?$",
  "Support\\.tsx?$", // the *TestSupport, fakeAccountSupport, signedInPageSupport and projectRowSupport files
  "\\.fixture\\.ts$",
  "^app/state/[^/]+/test/",
  "/test[A-Z]\\w*\\.tsx?$", // testHost, testSupport, testCorpus
  "^tests/",
];

const orderRules = folders.slice(0, -1).map((folder, index) => ({
  name: `order-${folder}`,
  comment: `${folder} imports only ${folders.slice(0, index).join(", ") || "no other folder"}`,
  severity: "error",
  from: { path: `^app/${folder}/`, pathNot: [compositionRoot, ...testSide] },
  to: { path: `^app/(${folders.slice(index + 1).join("|")})/` },
}));

module.exports = {
  forbidden: [
    ...orderRules,
    {
      name: "no-circular",
      comment: "a module never imports itself through others",
      severity: "error",
      from: {},
      to: { circular: true },
    },
    {
      name: "no-test-code-in-product",
      comment: "the page never ships a test or its support",
      severity: "error",
      from: { path: "^app/", pathNot: testSide },
      to: { path: testSide },
    },
  ],
  options: {
    doNotFollow: { path: ["node_modules", "^tests/"] },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js", ".json"] },
  },
};
