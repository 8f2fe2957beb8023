"use strict";
// Placeholder front end: shows that the page and its script loaded.
document.getElementById("status").textContent = "Ready";
