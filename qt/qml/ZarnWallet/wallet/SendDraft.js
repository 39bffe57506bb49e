.pragma library

// The send form as the user left it when the wallet page went away: the
// window destroys the page whenever it turns to a chapter outside the wallet
// (Settings, the Bible, ...), and a payment half typed should not go with a
// look at the settings. Only the open wallet it was typed for gets it back;
// a locked wallet or another book drops it. A library script keeps one copy
// for the engine; nothing is written to disk.

var kept = null

function keep(address, fields) {
    kept = address === "" ? null : { address: address, fields: fields }
}

// The fields kept for the wallet of `address`, once; null when none.
function take(address, open) {
    const found = kept
    kept = null
    return found && open && found.address === address ? found.fields : null
}
