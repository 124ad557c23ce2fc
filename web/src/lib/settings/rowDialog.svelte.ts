// Which row a list page's dialog edits (none for a new one), and whether it is open.
export class RowDialog<Row> {
  open = $state(false);
  editing = $state<Row | null>(null);

  openNew = (): void => {
    this.editing = null;
    this.open = true;
  };

  openEdit = (row: Row): void => {
    this.editing = row;
    this.open = true;
  };

  close = (): void => {
    this.open = false;
  };
}
