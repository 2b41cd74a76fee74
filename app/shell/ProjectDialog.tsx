// The dialogs that create a project and change one's name and colour: a name field and one swatch
// per palette colour. Nothing is written while the trimmed name is empty; Escape closes and Enter
// anywhere submits by the same rule.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type { ProjectRow } from "../db/rows";
import { useDb } from "../state/tarnlet-react";
import { defaultProjectColor, projectPalette } from "../stores/features/projectPalette";
import { createProject, updateProjectMetadata } from "../stores/features/projectsOps";
import { Button } from "../ui/Button";
import { DialogFrame } from "../ui/DialogFrame";
import { ColorSwatch } from "../ui/markers";
import { Text } from "../ui/Text";
import { TextField } from "../ui/TextField";
import { useDocumentEnter } from "../ui/useDocumentEnter";

interface ProjectFormProps {
  title: string;
  submitLabel: string;
  initialName: string;
  initialColor: string;
  onSubmit: (name: string, color: string) => void;
  onClose: () => void;
}

function ProjectForm({ title, submitLabel, initialName, initialColor, onSubmit, onClose }: ProjectFormProps) {
  const { t } = useTranslation();
  const [name, setName] = useState(initialName);
  const [color, setColor] = useState(initialColor);
  const field = useRef<HTMLInputElement>(null);
  const trimmed = name.trim();
  const submit = () => {
    if (trimmed === "") return;
    onSubmit(trimmed, color);
    onClose();
  };
  useDocumentEnter(submit);
  return (
    <DialogFrame title={title} width={360} onClose={onClose} initialFocus={field}>
      <TextField
        ref={field}
        value={name}
        placeholder={t("projects.namePlaceholder")}
        aria-label={t("projects.namePlaceholder")}
        onChange={(event) => setName(event.target.value)}
      />
      <div style={{ display: "flex", flexDirection: "column", gap: "var(--space2)" }}>
        <Text size={2} color="color10">
          {t("projects.color")}
        </Text>
        <div
          role="radiogroup"
          aria-label={t("projects.color")}
          style={{ display: "flex", flexWrap: "wrap", gap: "var(--space2)" }}
        >
          {projectPalette.map(({ name: colorName, value }) => {
            const chosen = value === color;
            return (
              <ColorSwatch
                key={colorName}
                role="radio"
                aria-checked={chosen}
                aria-label={colorName}
                data-color={value}
                onClick={() => setColor(value)}
                style={{
                  background: value,
                  borderColor: chosen ? "white" : "transparent",
                  boxShadow: chosen ? `0 0 0 2px ${value}` : undefined,
                }}
              />
            );
          })}
        </div>
      </div>
      <div className="ui-dialog-buttons">
        <Button size={3} onClick={onClose}>
          {t("common.cancel")}
        </Button>
        <Button size={3} variant="active" disabled={trimmed === ""} onClick={submit}>
          {submitLabel}
        </Button>
      </div>
    </DialogFrame>
  );
}

export function CreateProjectDialog({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const db = useDb();
  return (
    <ProjectForm
      title={t("projects.create.title")}
      submitLabel={t("common.create")}
      initialName=""
      initialColor={defaultProjectColor}
      onSubmit={(name, color) => db.run(createProject, { name, color })}
      onClose={onClose}
    />
  );
}

export function EditProjectDialog({
  project,
  onClose,
}: {
  project: Pick<ProjectRow, "id" | "name" | "color">;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const db = useDb();
  return (
    <ProjectForm
      title={t("projects.edit.title")}
      submitLabel={t("common.save")}
      initialName={project.name}
      initialColor={project.color}
      onSubmit={(name, color) => db.run(updateProjectMetadata, { projectId: project.id, name, color })}
      onClose={onClose}
    />
  );
}
