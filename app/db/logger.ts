// The adapter logs through the page's logger facade.
export { logger } from "../api/logger";
