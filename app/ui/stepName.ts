/** `$1.5` → `1_5`: a dot cannot stand in a custom property's name unescaped. */
export const stepName = (step: string) => step.replace(".", "_");
