// The changes of each release, newest first as given, under their version headings.
import { useTranslation } from "react-i18next";
import type { ReleaseNote } from "../stores/page/releaseNotes";
import { Text } from "../ui/Text";
import "./ReleaseNotesList.css";

export interface ReleaseNotesListProps {
  notes: readonly ReleaseNote[];
}

export function ReleaseNotesList({ notes }: ReleaseNotesListProps) {
  const { t } = useTranslation();
  if (notes.length === 0)
    return (
      <Text as="p" size={3} color="color10">
        {t("releaseNotes.empty")}
      </Text>
    );
  return (
    <div className="release-notes">
      {notes.map((note) => (
        <div key={note.version} className="release-note">
          <Text as="div" size={4} weight={600}>
            {t("about.version", { version: note.version })}
          </Text>
          {note.items.map((item, i) => (
            <div key={i} className="release-item">
              <Text size={3} color="color10">
                {"\u2022"}
              </Text>
              <Text size={3}>{item}</Text>
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}
