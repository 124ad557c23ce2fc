import type { HandleClientError } from '@sveltejs/kit';
import { error as logError } from '$lib/helpers/logger';

// Unexpected failures while loading a page, and paths that match no route, reach the console.
export const handleError: HandleClientError = ({ error, status, message }) => {
  logError(status === 404 ? 'Not Found:' : 'Unexpected error:', error ?? message);
  return { message: status === 404 ? 'Not Found' : message };
};
