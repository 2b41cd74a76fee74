// The style sheet of the shared pieces: the generated theme variables, then the pieces' rules.
// Imported once by a page entry; the build folds both into the page's one style sheet.
import "virtual:theme.css";
import "./pieces.css";
