// The date that floats over the top of a feed: the date of the first visible row, handed to the
// earlier date as a day's first row comes down into view, and pushed up by the next day's first
// row as that one reaches the top.

/** Height of the floating header; the next date's row pushes it up within this distance. */
export const dateHeaderHeight = 28;

export interface DateHeaderInput {
  /** Date labels of the loaded notes, oldest first. */
  labels: readonly string[];
  /** Whether each loaded note starts a new date among the loaded notes. */
  startsDate: readonly boolean[];
  /** The row of the first loaded note among all rows. */
  startIndex: number;
  /** The first visible row (V), -1 when none. */
  firstVisible: number;
  /** A row's top relative to the viewport's top; undefined when the row is not rendered. */
  rowTop: (index: number) => number | undefined;
  /** The scroll offset is smaller than when the header was last worked out. */
  scrollingUp: boolean;
}

export interface DateHeader {
  /** The header's text; null when the first visible row is not loaded. */
  text: string | null;
  /** The row whose inline date is hidden, since the header shows it. */
  hiddenDateIndex: number | null;
  /** How far the header is pushed up, in pixels. */
  shift: number;
}

const noHeader: DateHeader = { text: null, hiddenDateIndex: null, shift: 0 };

export function floatingDateHeader(input: DateHeaderInput): DateHeader {
  const { labels, startsDate, startIndex, firstVisible, rowTop } = input;
  const v = firstVisible - startIndex;
  const label = labels[v];
  if (firstVisible < 0 || label === undefined) return noHeader;

  let previous: number | undefined;
  for (let i = v - 1; i >= 0; i--) {
    if (startsDate[i]) {
      previous = i;
      break;
    }
  }
  let next: number | undefined;
  for (let i = v + 1; i < labels.length; i++) {
    if (startsDate[i]) {
      next = i;
      break;
    }
  }

  let text = label;
  let hidden = startsDate[v] ? v : previous;
  if (startsDate[v] && previous !== undefined) {
    const top = rowTop(firstVisible);
    const threshold = input.scrollingUp ? -dateHeaderHeight : 0;
    if (top !== undefined && top > threshold) {
      // V's own date shows inline below the header: the header keeps the earlier date.
      text = labels[previous]!;
      hidden = previous;
      next = v;
    }
  }

  const nextTop = next === undefined ? undefined : rowTop(startIndex + next);
  const shift = nextTop !== undefined && nextTop < dateHeaderHeight ? dateHeaderHeight - nextTop : 0;
  return { text, hiddenDateIndex: hidden === undefined ? null : startIndex + hidden, shift };
}
