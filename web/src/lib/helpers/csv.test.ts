import { describe, expect, it } from 'vitest';
import { csvFileText, toCSV } from './csv';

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
    ['text simplu', 'text simplu'],
    // A Romanian spreadsheet splits at ";": the field stays one quoted cell, its start guarded.
    ["Popescu;=cmd|' /C calc'!A0", `"Popescu;=cmd|' /C calc'!A0"`],
    ['Ion\t=1+1', '"Ion\t=1+1"'],
    ['a|b', '"a|b"'],
    ['  =1+1', "'  =1+1"],
    ['\u00a0@SUM(A1)', "'\u00a0@SUM(A1)"],
    ['＝1+1', "'＝1+1"],
    ['=A1;B', `"'=A1;B"`]
  ])('writes the text %j as %j', (text, written) => {
    expect(toCSV([{ v: text }])).toBe(`v\n${written}`);
  });

  it('starts the file with the byte-order mark, so that ă, ș and ț read as written', () => {
    const text = csvFileText([{ Nume: 'Ștefănescu Țară' }]);
    expect(text.charCodeAt(0)).toBe(0xfeff);
    expect(text.slice(1)).toBe('Nume\nȘtefănescu Țară');
  });

  it('writes numbers in plain decimal form', () => {
    expect(toCSV([{ a: -5, b: 0.1 + 0.2, c: 1e21 }])).toBe('a,b,c\n-5,0.30000000000000004,1e+21');
  });
});
