// Reading one series for its pages: a missing row or a malformed id reads as "not found".
import { toUserMessage } from '$lib/helpers/errors';
import { getSeries, type SeriesRow } from '$lib/services/series';

export const seriesNotFoundMessage = 'Serie nu a fost găsită';

export async function loadSeriesForPage(
  schoolId: string,
  id: string,
  options: { archived?: boolean } = {}
): Promise<{ series: SeriesRow | null; message: string }> {
  const { data, error } = await getSeries(schoolId, id, options);
  if (error) {
    const code = (error as { code?: string }).code;
    if (code === 'PGRST116' || code === '22P02') return { series: null, message: seriesNotFoundMessage };
    return { series: null, message: toUserMessage(error, 'Eroare la încărcarea seriei') };
  }
  if (!data) return { series: null, message: seriesNotFoundMessage };
  return { series: data, message: '' };
}
