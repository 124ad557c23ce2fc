// What the sign-up page says when registering fails.

export function signupErrorMessage(error: unknown): string {
  const message = error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string'
    ? (error as { message: string }).message
    : '';
  if (message.includes('request this after')) {
    const seconds = /after (\d+) seconds?/.exec(message)?.[1] ?? '60';
    return `Prea multe încercări. Vă rugăm să așteptați ${seconds} secunde înainte de a încerca din nou.`;
  }
  if (message.includes('rate limit')) {
    return 'Prea multe încercări. Vă rugăm să așteptați un minut înainte de a încerca din nou.';
  }
  return message || 'Eroare la înregistrare. Vă rugăm să încercați din nou.';
}
