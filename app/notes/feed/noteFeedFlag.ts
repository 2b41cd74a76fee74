// The jump flag the feed and its scroller share.
import type { JumpFlag } from "./noteFeedView";

export function createJumpFlag(): JumpFlag {
  let value = false;
  return {
    get current() {
      return value;
    },
    set(next: boolean) {
      value = next;
    },
  };
}
