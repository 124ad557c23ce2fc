// After signing out, the page is replaced by a full load of the sign-in page, so every store
// starts afresh. The sidebar's button and the guard of signed-in pages both ask for it; a second
// request would abort the first load, so only the first one navigates.
let leaving = false;

export function leaveToSignIn(): void {
  if (leaving) return;
  leaving = true;
  window.location.href = '/login';
}
