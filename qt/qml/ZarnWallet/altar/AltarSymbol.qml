import QtQuick

// The small line drawing of an altar offering, drawn on a 32 × 32 grid and
// scaled to the symbol's size. An unknown kind leaves the square empty.
Canvas {
    id: root

    required property string kind

    // Each kind is a list of strokes; a stroke is a list of steps of one
    // path: a point ([x, y]), a curve ({ c: [x1, y1, x2, y2, x, y] }) or an
    // arc ({ arc: [cx, cy, radius, from, to, anticlockwise] }).
    readonly property var strokes: ({
        blessing: [
            [[16, 5], [16, 27]], [[8, 13], [24, 13]], [[6, 5], [9, 8]], [[23, 8], [26, 5]],
            [[3, 20], [7, 18]], [[25, 18], [29, 20]]
        ],
        sermon: [
            [[16, 10], [10, 7], [4, 7], [4, 24], [10, 24], [16, 27], [22, 24], [28, 24], [28, 7], [22, 7],
             [16, 10], [16, 27]],
            [[7, 12], [11, 13]], [[7, 17], [11, 18]], [[21, 13], [25, 12]], [[21, 18], [25, 17]]
        ],
        cleansing: [
            [[16, 4], { c: [16, 7, 8, 14, 8, 20] }, { arc: [16, 20, 8, Math.PI, 0, true] },
             { c: [24, 14, 16, 7, 16, 4] }],
            [[12, 20], [13, 23], [16, 24]], [[25, 6], [25, 12]], [[22, 9], [28, 9]]
        ],
        redemption: [
            [{ arc: [10, 11, 5, 0, 2 * Math.PI, false] }],
            [[14, 15], [25, 26], [28, 23], [25, 20], [22, 23]], [[19, 5], [19, 10]], [[17, 7.5], [21, 7.5]]
        ],
        candle: [
            [[16, 3], { c: [25, 12, 19, 15, 16, 15] }, { c: [11, 15, 11, 10, 16, 3] }],
            [[16, 15], [16, 18]], [[11, 28], [11, 18], [21, 18], [21, 28]], [[7, 28], [25, 28]]
        ]
    })

    width: 34
    height: 34
    Accessible.ignored: true
    onKindChanged: requestPaint()

    onPaint: {
        const context = getContext("2d")
        context.reset()
        context.clearRect(0, 0, width, height)
        const drawing = strokes.hasOwnProperty(kind) ? strokes[kind] : []
        context.scale(width / 32, height / 32)
        context.strokeStyle = "#131313"
        context.lineWidth = 1.9
        context.lineCap = "round"
        context.lineJoin = "round"
        for (const stroke of drawing) {
            context.beginPath()
            stroke.forEach((step, index) => {
                if (step.c)
                    context.bezierCurveTo(step.c[0], step.c[1], step.c[2], step.c[3], step.c[4], step.c[5])
                else if (step.arc)
                    context.arc(step.arc[0], step.arc[1], step.arc[2], step.arc[3], step.arc[4], step.arc[5])
                else if (index === 0)
                    context.moveTo(step[0], step[1])
                else
                    context.lineTo(step[0], step[1])
            })
            context.stroke()
        }
    }
}
