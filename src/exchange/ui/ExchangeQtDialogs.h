#pragma once

// Installs the Qt file and folder dialogs as the exchange component's dialogs
// (ExchangeDialogs()); called once by the program after the application exists.
void InstallExchangeQtDialogs();
