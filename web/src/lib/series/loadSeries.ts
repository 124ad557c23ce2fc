// Reading one series for its pages: a missing row or a malformed id reads as "not found".
import { notFoundMessage, toUserMessage } from '$lib/helpers/errors';
import { getSeries, type SeriesRow } from '$lib/services/series';

export const seriesNotFoundMessage = 'Serie nu a fost găsită';

export async function loadSeriesForPage(
  schoolId: string,
  id: string,
  options: { archived?: boolean } = {}
): Promise<{ series: SeriesRow | null; message: string }> {
  const { data, error } = await getSeries(schoolId, id, options);
  if (error || !data) {
    const message = notFoundMessage(error, { missing: seriesNotFoundMessage }) ?? toUserMessage(error, 'Eroare la încărcarea seriei');
    return { series: null, message };
  }
  return { series: data, message: '' };
}
