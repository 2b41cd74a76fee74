// The release notes, newest first as given: each version's heading and its items as bullets.
import { useTranslation } from "react-i18next";
import type { ReleaseNote } from "../stores/releaseNotes";
import { Text } from "../ui/Text";

export interface ReleaseNotesListProps {
  notes: readonly ReleaseNote[];
}

export function ReleaseNotesList({ notes }: ReleaseNotesListProps) {
  const { t } = useTranslation();
  if (notes.length === 0) {
    return (
      <Text as="p" size={3} color="color10">
        {t("releaseNotes.empty")}
      </Text>
    );
  }
  return (
    <div style={{ display: "flex", flexDirection: "column", gap: "var(--space4)" }}>
      {notes.map((note) => (
        <section
          key={note.version}
          style={{ display: "flex", flexDirection: "column", gap: "var(--space1)" }}
        >
          <Text as="div" size={4} weight={600}>
            {t("about.version", { version: note.version })}
          </Text>
          <ul style={{ listStyle: "none", display: "flex", flexDirection: "column", gap: "var(--space1)" }}>
            {note.items.map((item, i) => (
              <li key={i} style={{ display: "flex", flexDirection: "row", gap: "var(--space2)" }}>
                <Text size={3} color="color10" aria-hidden>
                  •
                </Text>
                <Text size={3}>{item}</Text>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </div>
  );
}
