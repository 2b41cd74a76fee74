// Every note carrying one tag, in the shared "tag" feed, opened at the note whose tag was clicked.
// Tags are stored in lower case; a tag typed in capitals in an old note still finds its notes.
import { useCallback, useEffect, useMemo } from "react";
import { useTranslation } from "react-i18next";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { NoteFilter } from "../../db";
import { isAbortError, type OperationHandle } from "../../state/corvel";
import { useStoreValue } from "../../state/corvel-react";
import type { TagOverlayRequest } from "../../stores/page/uiStore";
import { Text } from "../../ui/Text";
import { FeedPanelLayout } from "./FeedPanelLayout";
import { tagFeedName, useNoteServices } from "../noteServices";
import { tabFeedView, useCloseOnProjectChange, usePanelJump } from "./panelHooks";
import { useFeedScroller } from "../feed/useFeedScroller";
import { useNoteFeed } from "../feed/useNoteFeed";

function logFailure(what: string, handle: OperationHandle<unknown>): void {
  handle.promise.catch((error: unknown) => {
    if (!isAbortError(error)) logger.warn(`[feed] ${what} failed: ${errorMessage(error)}`);
  });
}

export function TagFeedPanel({ tag, jump }: TagOverlayRequest) {
  const { t } = useTranslation();
  const services = useNoteServices();
  const lower = tag.toLowerCase();
  const filter = useMemo<NoteFilter>(() => ({ tags: [lower] }), [lower]);
  const store = useMemo(() => services.feeds().require(tagFeedName), [services]);

  // A jump that lands nowhere (the note was deleted, or no longer carries the tag, since the overlay
  // opened) leaves the feed as it was, which after a reset is no notes at all: the tag's newest
  // notes are shown instead.
  useEffect(() => {
    services.ui().operations.setActiveFeed({ view: "tag", tag: lower });
    const load = () => logFailure("loading the tag feed", store.operations.load(filter));
    if (jump) {
      const jumping = store.operations.jumpTo({ noteId: jump, filter });
      logFailure("jumping in the tag feed", jumping);
      jumping.promise.then(
        (landed) => {
          if (landed === null) load();
        },
        () => undefined,
      );
    } else load();
  }, [services, store, lower, jump, filter]);

  useEffect(
    () => () => {
      const ui = services.ui();
      void store.operations.reset();
      ui.operations.setActiveFeed({ view: tabFeedView(ui.get("notesTab")) });
    },
    [services, store],
  );

  const view = useNoteFeed({ store, filter });
  const scroller = useFeedScroller(view, { resetKey: lower });
  const close = useCallback(() => services.ui().operations.closeTagOverlay(), [services]);
  useCloseOnProjectChange(close);
  const onJump = usePanelJump(close);

  return (
    <FeedPanelLayout
      title={
        <Text size={7} weight={700} color="blue10">
          #{lower}
        </Text>
      }
      view={view}
      scroller={scroller}
      emptyText={t("tag.empty", { tag: lower })}
      onBack={close}
      onJumpToNote={onJump}
    />
  );
}

/** The tag overlay while the UI store holds a request for one. */
export function TagOverlay() {
  const services = useNoteServices();
  const ui = useMemo(() => services.ui(), [services]);
  const request = useStoreValue(ui, "tagOverlay");
  return request === null ? null : <TagFeedPanel tag={request.tag} jump={request.jump} />;
}
