#pragma once

#include "stationlist/qt/StationListModel.h"
#include "stationlist/qt/TrackPropertiesEditor.h"
#include "stationlist/qt/TrackSelection.h"

#include <QObject>
#include <QtQml/qqml.h>

// The station list's objects that the layout reaches through MainWindow. They live in a
// library without QML; these declarations make them known to the layout's module.
struct StationListModelForeign {
    Q_GADGET
    QML_FOREIGN(StationListModel)
    QML_NAMED_ELEMENT(StationListModel)
    QML_UNCREATABLE("Owned by MainWindow")
};

struct TrackSelectionForeign {
    Q_GADGET
    QML_FOREIGN(TrackSelection)
    QML_NAMED_ELEMENT(TrackSelection)
    QML_UNCREATABLE("Owned by MainWindow")
};

struct TrackPropertiesEditorForeign {
    Q_GADGET
    QML_FOREIGN(TrackPropertiesEditor)
    QML_NAMED_ELEMENT(TrackPropertiesEditor)
    QML_UNCREATABLE("Owned by MainWindow")
};
