// The shrinking the bench compares against: this tree's own unless PEMRA_BASE_TREE points the
// bundle's alias at an older checkout's.
export { shrinkScreenshot } from "../../app/settings/bugReport/shrinkScreenshot";
