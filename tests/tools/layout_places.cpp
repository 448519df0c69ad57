// Prints the main window's component places from the layout table, one
// "name left top width height" a line, for the end-to-end tests that click them.

#include <iostream>

#include "app/artwork/Layout.h"

int main() {
  for (const auto& place : tamboro::artwork::layout::kPlaces)
    std::cout << place.name << ' ' << place.rect.left() << ' ' << place.rect.top() << ' '
              << place.rect.width() << ' ' << place.rect.height() << '\n';
  return 0;
}
