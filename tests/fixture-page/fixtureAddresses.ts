// Addresses the fixtures show and the layout checks look for.

/** An address as the tests make them: a label, a hyphen and an id; it fits on a line. */
export const codeStepAddress = "bea-1797f0c4-8e2a@test.pemra";

/** A changed contact's address too long for a line, its only hyphen near the start. */
export const longContactAddress = "bo-lindqvistwitharatherlongaddressthatfillsaline@example.org";
