#include "pick_drawing.h"

#include <string>

namespace qx_redact {
namespace {

// Digits of 3x5 cells, a row of three bits per line from the top, the left cell the high bit.
constexpr Uint16 kDigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int kCell = 2;                  // window pixels per cell of a digit
constexpr int kDigitAdvance = 4 * kCell;  // three cells and a gap
constexpr int kGround = 2;                // dark margin around the number

}  // namespace

void draw_outline(SDL_Renderer* renderer, const Rect& r, PickColor color) {
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, SDL_ALPHA_OPAQUE);
    const SDL_Rect outer{r.x, r.y, r.w, r.h};
    const SDL_Rect inner{r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    SDL_RenderDrawRect(renderer, &outer);
    if (inner.w > 0 && inner.h > 0) SDL_RenderDrawRect(renderer, &inner);
}

void draw_number(SDL_Renderer* renderer, int number, int x, int y, PickColor color) {
    const std::string digits = std::to_string(number);
    const SDL_Rect ground{x, y, static_cast<int>(digits.size()) * kDigitAdvance - kCell + 2 * kGround,
                          5 * kCell + 2 * kGround};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderFillRect(renderer, &ground);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, SDL_ALPHA_OPAQUE);
    for (size_t i = 0; i < digits.size(); ++i) {
        const int left = x + kGround + static_cast<int>(i) * kDigitAdvance;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                if (!(kDigitRows[digits[i] - '0'][row] & (4 >> col))) continue;
                const SDL_Rect cell{left + col * kCell, y + kGround + row * kCell, kCell, kCell};
                SDL_RenderFillRect(renderer, &cell);
            }
    }
}

}  // namespace qx_redact
