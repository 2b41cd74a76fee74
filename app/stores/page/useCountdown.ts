import { useCallback, useEffect, useState } from "react";

function remainingSeconds(deadline: number): number {
  return Math.max(0, Math.ceil((deadline - Date.now()) / 1000));
}

/**
 * Seconds left until the mount time plus `seconds`, rounded up and never below 0, recomputed
 * every second until they reach 0; `restart` counts down from now again.
 */
export function useCountdown(seconds: number): { secondsLeft: number; restart: () => void } {
  const [deadline, setDeadline] = useState(() => Date.now() + seconds * 1000);
  const [secondsLeft, setSecondsLeft] = useState(() => Math.max(0, Math.ceil(seconds)));

  useEffect(() => {
    if (remainingSeconds(deadline) === 0) return;
    const timer = setInterval(() => {
      const left = remainingSeconds(deadline);
      setSecondsLeft(left);
      if (left === 0) clearInterval(timer);
    }, 1000);
    return () => clearInterval(timer);
  }, [deadline]);

  const restart = useCallback(() => {
    setDeadline(Date.now() + seconds * 1000);
    setSecondsLeft(Math.max(0, Math.ceil(seconds)));
  }, [seconds]);

  return { secondsLeft, restart };
}
