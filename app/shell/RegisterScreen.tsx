// Creates an account in two steps, the form and the e-mailed code. From a local notebook the new
// account takes the notebook's keys and user id, so everything in it moves along.
import { useState } from "react";
import { RegisterForm } from "./RegisterForm";
import { useShellStores } from "./shellStores";
import { SignInColumn } from "./SignInLayout";
import { useSignInFlows } from "./signInContext";
import { useRegistration } from "./useRegistration";
import { VerifyCodeForm } from "./VerifyCodeForm";

export function RegisterScreen() {
  const stores = useShellStores();
  // Read once: binding the notebook ends local-only while this screen is still showing.
  const [localOnly] = useState(() => stores.notes().get("isLocalOnly"));
  const registration = useRegistration(useSignInFlows(), localOnly);
  return (
    <SignInColumn>
      {registration.step === 1 ? (
        <RegisterForm registration={registration} localOnly={localOnly} />
      ) : (
        <VerifyCodeForm registration={registration} />
      )}
    </SignInColumn>
  );
}
