import { describe, expect, it } from 'vitest';
import { documentOutputFileName } from './fileNames';

describe('documentOutputFileName', () => {
  it('drops the accents, turns other characters into "_" and adds the kind, the date and 8 characters', () => {
    const name = documentOutputFileName('Popescu-Ionescu', 'Ștefan', 'training_contract', new Date(2026, 2, 5), '1a2b3c4d-5e6f-4a1b-8c9d-0e1f2a3b4c5d');
    expect(name).toBe('Popescu_Ionescu_Stefan_Contract_Scolarizare_20260305_1a2b3c4d.pdf');
    expect(documentOutputFileName('Țurcanu', 'Ioana Maria', 'custom_kind', new Date(2026, 11, 31))).toMatch(
      /^Turcanu_Ioana_Maria_custom_kind_20261231_[0-9a-f]{8}\.pdf$/
    );
  });
});
