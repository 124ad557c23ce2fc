// See https://svelte.dev/docs/kit/types#app.d.ts
declare global {
  namespace App {
    interface Error {
      message: string;
    }
    // Kept in a history entry without a navigation: the student file's chosen tab.
    interface PageState {
      tab?: string;
    }
  }
}

export {};
