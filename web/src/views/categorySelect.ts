// Filling a category select from the store's choices.
import type { CategoryChoice } from "../store/categories";

export function fillSelect(select: HTMLSelectElement, choices: readonly CategoryChoice[], value: string): void {
  select.replaceChildren(...choices.map((choice) => new Option(choice.label, choice.value)));
  select.value = value;
}
