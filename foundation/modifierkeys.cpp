/*
 * Holds the shared key flags and refreshes four of them together from one event; gdbl and gAltiVec
 * are left untouched.
 */
#include "foundation/modifierkeys.h"

#include "platform/ui.h"

uint8_t gctrl = 0;
uint8_t gshift = 0;
uint8_t gopt = 0;
uint8_t gcmd = 0;
uint8_t gdbl = 0;
uint8_t gAltiVec = 0;

void storeModifierKeys(uint16_t eventModifiers)
{
  gcmd = (eventModifiers & kvui::cmdKey) ? 1 : 0;
  gshift = (eventModifiers & kvui::shiftKey) ? 1 : 0;
  gopt = (eventModifiers & kvui::optionKey) ? 1 : 0;
  gctrl = (eventModifiers & kvui::controlKey) ? 1 : 0;
}
