import { describe, expect, it } from 'vitest';
import { toCSV } from './csv';

describe('toCSV', () => {
  it('writes a header of keys and one line per record, without a final line feed', () => {
    expect(toCSV([{ Nume: 'Ion', Suma: 12.5, Nota: null }, { Nume: 'Ana', Suma: 3, Nota: undefined }])).toBe(
      'Nume,Suma,Nota\nIon,12.5,\nAna,3,'
    );
  });

  it.each([
    ['1.234,56 RON', '"1.234,56 RON"'],
    ['spune "da"', '"spune ""da"""'],
    ['rândul 1\nrândul 2', '"rândul 1\nrândul 2"'],
    ['retur\r', '"retur\r"'],
    ['=HYPERLINK("http://x")', `"'=HYPERLINK(""http://x"")"`],
    ['+40712345678', '+40712345678'],
    ['+cmd', "'+cmd"],
    ['-2+3', "'-2+3"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ['-1.234,56 RON', '"-1.234,56 RON"'],
    ['-5', '-5'],
    ['text simplu', 'text simplu']
  ])('writes the text %j as %j', (text, written) => {
    expect(toCSV([{ v: text }])).toBe(`v\n${written}`);
  });

  it('writes numbers in plain decimal form', () => {
    expect(toCSV([{ a: -5, b: 0.1 + 0.2, c: 1e21 }])).toBe('a,b,c\n-5,0.30000000000000004,1e+21');
  });
});
