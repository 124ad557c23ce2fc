// What a URL opened with the application's link scheme asks for.

export type DeepLinkAction =
  | { kind: 'navigate'; path: string }
  | { kind: 'unknown'; key: string; path: string }
  | { kind: 'ignore' };

function tokenOf(query: URLSearchParams): string | null {
  return query.get('token') || query.get('token_hash') || null;
}

/** Throws when the URL cannot be parsed. */
export function deepLinkTarget(link: string): DeepLinkAction {
  const url = new URL(link);
  const key = url.host || url.pathname.split('/')[0];
  const query = url.searchParams;
  // A backend that completes a link itself hands the session over in the fragment.
  const fragment = url.hash.length > 1 ? url.hash : '';

  switch (key) {
    case 'students': {
      const id = url.pathname.split('/')[1];
      return id ? { kind: 'navigate', path: `/dashboard/students/${id}` } : { kind: 'ignore' };
    }
    case 'dashboard':
      return { kind: 'navigate', path: '/dashboard' };
    case 'confirm-email': {
      const token = tokenOf(query);
      if (token) {
        const type = query.get('type') ?? 'email';
        return { kind: 'navigate', path: `/auth/confirm?token_hash=${encodeURIComponent(token)}&type=${encodeURIComponent(type)}` };
      }
      return fragment ? { kind: 'navigate', path: `/auth/confirm${fragment}` } : { kind: 'ignore' };
    }
    case 'reset-password': {
      const token = tokenOf(query);
      if (token) return { kind: 'navigate', path: `/reset-password?token_hash=${encodeURIComponent(token)}` };
      return fragment ? { kind: 'navigate', path: `/reset-password${fragment}` } : { kind: 'ignore' };
    }
    default:
      return { kind: 'unknown', key, path: '/dashboard' };
  }
}
