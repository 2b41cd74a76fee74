// A flag that follows its input down at once and up only after the input has stayed up for
// `delay` ms. It starts equal to the input, so what was already true on mount shows at once.
import { useEffect, useState } from "react";

export function useDelayedFlag(input: boolean, delay: number): boolean {
  const [raised, setRaised] = useState(input);
  const [seen, setSeen] = useState(input);
  if (seen !== input) {
    setSeen(input);
    if (!input) setRaised(false);
  }
  useEffect(() => {
    if (!input || raised) return;
    const timer = setTimeout(() => setRaised(true), delay);
    return () => clearTimeout(timer);
  }, [input, raised, delay]);
  return input && raised;
}
